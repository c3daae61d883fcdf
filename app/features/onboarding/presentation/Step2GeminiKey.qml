pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Zarn.Ui
import Zarn.Onboarding

// Step 3: the AI provider and its key; "Get Started" stores the key as the model key, finishes the
// onboarding and goes home.
StepPage {
    id: step
    objectName: "step_ai"

    readonly property string key: OnboardingProvider.geminiApiKey

    GeminiKeyStep {
        id: controller
        onFinished: step.finish()
    }

    // Home; when the servers could not be prepared the user learns it first (and goes on anyway).
    function finish() {
        const warning = OnboardingProvider.validationError
        if (warning.length === 0) {
            RouterProvider.go("/")
            return
        }
        ErrorDialog.show(step, warning).then(function() { RouterProvider.go("/") })
    }

    Column {
        width: parent.width
        spacing: 12
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: step.compact ? 72 : 96
            height: width
            radius: width / 2
            color: AppTheme.colors.primaryContainer
            Icon { anchors.centerIn: parent; name: "smart_toy"; size: parent.width / 2; color: AppTheme.colors.primary }
        }
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(chip.implicitWidth + 24, parent.width)
            height: chip.implicitHeight + 10
            radius: height / 2
            color: AppTheme.alpha(AppTheme.colors.primary, 0.1)
            Text {
                id: chip
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
                anchors.centerIn: parent
                width: Math.min(implicitWidth, parent.width - 24)
                text: AppLocalizations.current.aiPowered
                color: AppTheme.colors.primary
                font.pixelSize: AppTheme.text.labelMedium.pixelSize
                font.weight: 600
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }
    Text {
        textFormat: Text.PlainText
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: AppLocalizations.current.chooseAiProvider
        color: AppTheme.colors.onSurface
        font.pixelSize: step.compact ? 22 : 28
        font.weight: 700
        wrapMode: Text.Wrap
    }
    Text {
        textFormat: Text.PlainText
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: AppLocalizations.current.chooseAiProviderDescription
        color: AppTheme.colors.onSurfaceVariant
        font.pixelSize: AppTheme.text.bodyLarge.pixelSize
        wrapMode: Text.Wrap
    }
    ListView {
        objectName: "providerRow"
        width: parent.width
        height: 110
        orientation: ListView.Horizontal
        spacing: 12
        clip: true
        model: controller.providers
        delegate: OptionCard {
            id: card
            required property int index
            required property string cardLabel
            required property string providerIcon
            required property bool providerEnabled
            objectName: "provider_" + index
            width: 100
            height: 110
            selected: controller.selectedIndex === index
            onClicked: controller.selectedIndex = index
            contentItem: Item {
                ColumnLayout {
                    anchors.centerIn: parent
                    width: parent.width
                    spacing: 6
                    Rectangle {
                        Layout.alignment: Qt.AlignHCenter
                        implicitWidth: 40
                        implicitHeight: 40
                        radius: 20
                        color: card.selected ? AppTheme.colors.primary : AppTheme.colors.surfaceContainerHighest
                        Icon {
                            anchors.centerIn: parent
                            name: card.providerIcon
                            size: 22
                            color: card.selected ? AppTheme.colors.onPrimary : AppTheme.colors.onSurfaceVariant
                        }
                    }
                    Text {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        text: card.cardLabel
                        color: AppTheme.colors.onSurface
                        font.pixelSize: AppTheme.text.labelLarge.pixelSize
                        font.weight: 600
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                }
                SoonBadge {
                    objectName: "soonBadge"
                    visible: !card.providerEnabled
                    anchors.top: parent.top
                    anchors.right: parent.right
                    anchors.topMargin: -6
                    anchors.rightMargin: -6
                }
            }
        }
    }
    // The provider area: the key field for a provider that takes keys, a note for the others.
    Item {
        width: parent.width
        height: controller.selectedEnabled ? enabledArea.implicitHeight : disabledArea.implicitHeight

        Column {
            id: enabledArea
            width: parent.width
            spacing: 16
            opacity: controller.selectedEnabled ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 300 } }

            KeyField {
                width: parent.width
                label: AppLocalizations.current.providerKeyLabel(controller.selectedName)
                hint: AppLocalizations.current.providerKeyHint
                leadingIcon: controller.selectedIcon
                key: step.key
                onEdited: (text) => OnboardingProvider.setGeminiApiKey(text)
            }
            Rectangle {
                width: parent.width
                implicitHeight: pageRow.implicitHeight + 24
                radius: 12
                color: AppTheme.colors.surfaceContainerLow
                border.width: 1
                border.color: AppTheme.colors.outlineVariant
                RowLayout {
                    id: pageRow
                    anchors.fill: parent
                    anchors.margins: 12
                    spacing: 12
                    Text {
                        horizontalAlignment: Text.AlignLeft
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: AppLocalizations.current.providerKeyPage(controller.selectedName)
                        color: AppTheme.colors.onSurfaceVariant
                        font.pixelSize: AppTheme.text.bodyMedium.pixelSize
                        wrapMode: Text.Wrap
                    }
                    SecondaryButton {
                        label: AppLocalizations.current.openPortal
                        icon: "open_in_new"
                        onActivated: controller.openPortal()
                    }
                }
            }
        }
        ColumnLayout {
            id: disabledArea
            objectName: "comingSoonArea"
            width: parent.width
            spacing: 6
            opacity: controller.selectedEnabled ? 0 : 1
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 300 } }

            Icon { Layout.alignment: Qt.AlignHCenter; name: "lock"; size: 40; color: AppTheme.colors.onSurfaceVariant }
            Repeater {
                model: [controller.selectedName, AppLocalizations.current.comingSoon,
                    AppLocalizations.current.providerSupportLine1, AppLocalizations.current.providerSupportLine2]
                Text {
                    required property int index
                    required property string modelData
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: modelData
                    color: index < 2 ? AppTheme.colors.onSurface : AppTheme.colors.onSurfaceVariant
                    font.pixelSize: index < 2 ? AppTheme.text.titleMedium.pixelSize : AppTheme.text.bodyMedium.pixelSize
                    font.weight: index === 0 ? 700 : 400
                    Layout.topMargin: index === 2 ? 8 : 0
                }
            }
        }
    }
    KeyLengthNote {
        width: parent.width
        keyLength: step.key.length
        visible: controller.selectedEnabled && step.key.length > 0
    }
    RowLayout {
        width: parent.width
        spacing: 12
        TextLinkButton {
            objectName: "backButton"
            text: AppLocalizations.current.back
            iconName: "arrow_back"
            onClicked: OnboardingProvider.previousStep()
        }
        PrimaryButton {
            objectName: "getStartedButton"
            Layout.fillWidth: true
            label: AppLocalizations.current.getStarted
            icon: "check"
            loading: controller.running
            actionEnabled: step.key.length >= 20
            onActivated: controller.getStarted()
        }
    }
}

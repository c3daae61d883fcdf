pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui
import Zarn.Chat

// What the chat shows while the conversation is empty: a greeting and suggestion chips in five
// tabs. A chip sends its prompt in the current language through `chat.send`; the message input is
// not involved. Each time it is shown anew it starts at the first tab.
Flickable {
    id: emptyState

    // The conversation holder the chips send through.
    property ChatHolder chat: null
    readonly property AppLocalizationsCatalogue texts: AppLocalizations.current
    readonly property list<suggestionTab> tabs: ChatSuggestions.tabs
    property alias currentTab: tabBar.currentIndex

    function sendPrompt(promptKey: string): void {
        const prompt = texts.text(promptKey);
        if (chat && prompt.length > 0)
            chat.send(prompt);
    }

    clip: true
    contentWidth: width
    contentHeight: Math.max(height, column.implicitHeight + 48)
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    ColumnLayout {
        id: column
        width: Math.min(emptyState.width - 48, 760)
        x: (emptyState.width - width) / 2
        y: Math.max(24, (emptyState.contentHeight - implicitHeight) / 2)
        spacing: 0

        Rectangle {
            id: badge
            objectName: "emptyStateBadge"
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 120
            implicitHeight: 120
            radius: 60
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: AppTheme.colors.primaryContainer }
                GradientStop { position: 1; color: AppTheme.colors.secondaryContainer }
            }
            Icon {
                anchors.centerIn: parent
                name: "chat_bubble_outline"
                size: 60
                color: AppTheme.colors.primary
            }
            Component.onCompleted: AppAnimations.scaleIn(badge)
        }
        Item { implicitHeight: 24 }
        Text {
            id: title
            textFormat: Text.PlainText
            objectName: "emptyStateTitle"
            Layout.fillWidth: true
            text: emptyState.texts.startConversation
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            color: AppTheme.colors.onSurface
            font.pixelSize: AppTheme.text.headlineSmall.pixelSize
            font.bold: true
            Component.onCompleted: AppAnimations.fadeIn(title, 800)
        }
        Item { implicitHeight: 12 }
        Text {
            id: subtitle
            textFormat: Text.PlainText
            objectName: "emptyStateSubtitle"
            Layout.fillWidth: true
            text: emptyState.texts.startConversationSubtitle
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            color: AppTheme.colors.onSurfaceVariant
            font.pixelSize: AppTheme.text.bodyLarge.pixelSize
            Component.onCompleted: AppAnimations.fadeIn(subtitle, 1000)
        }
        Item { implicitHeight: 32 }

        ColumnLayout {
            id: suggestions
            Layout.fillWidth: true
            spacing: 12
            Component.onCompleted: AppAnimations.fadeIn(suggestions, 1200)

            AppTabBar {
                id: tabBar
                objectName: "suggestionTabs"
                Layout.alignment: Qt.AlignHCenter
                // Scrolls sideways when the window is too narrow for the five tabs.
                Layout.preferredWidth: Math.min(column.width, 5 * 130)
                contentWidth: 5 * 130
                clip: true
                background: null
                currentIndex: swipe.currentIndex

                Repeater {
                    model: emptyState.tabs
                    TabButton {
                        id: tabButton
                        required property suggestionTab modelData
                        required property int index
                        objectName: "suggestionTab" + index
                        width: 130
                        readonly property color tint: TabBar.tabBar && TabBar.tabBar.currentIndex === index
                                                      ? AppTheme.colors.primary : AppTheme.colors.onSurfaceVariant
                        contentItem: Column {
                            spacing: 4
                            Icon {
                                anchors.horizontalCenter: parent.horizontalCenter
                                name: tabButton.modelData.icon
                                size: 20
                                color: tabButton.tint
                            }
                            Text {
                                textFormat: Text.PlainText
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: emptyState.texts.text(tabButton.modelData.labelKey)
                                color: tabButton.tint
                                font.pixelSize: 13
                                font.weight: tabButton.checked ? Font.DemiBold : Font.Normal
                            }
                        }
                        background: Item {
                            Rectangle {
                                anchors.bottom: parent.bottom
                                width: parent.width
                                height: 3
                                radius: 1.5
                                color: AppTheme.colors.primary
                                visible: tabButton.checked
                            }
                        }
                    }
                }
            }

            SwipeView {
                id: swipe
                objectName: "suggestionPages"
                Layout.fillWidth: true
                Layout.preferredHeight: 200
                clip: true
                currentIndex: tabBar.currentIndex

                Repeater {
                    model: emptyState.tabs
                    Item {
                        id: page
                        required property suggestionTab modelData
                        required property int index
                        // A page's chips are made when it first comes into or next to view, then
                        // kept: most visits never open most of the five tabs.
                        readonly property bool near: SwipeView.isCurrentItem || SwipeView.isNextItem || SwipeView.isPreviousItem
                        property bool built: false
                        onNearChanged: if (near) built = true
                        Component.onCompleted: built = built || near

                        BoundLoader {
                            anchors.fill: parent
                            active: page.built
                            sourceComponent: Item {
                                Flow {
                                    id: flow
                                    // Centred rows: the flow is as wide as its widest row can be.
                                    width: Math.min(page.width, implicitRowWidth)
                                    readonly property real implicitRowWidth: {
                                        let total = 0;
                                        for (let i = 0; i < children.length; ++i)
                                            total += children[i].implicitWidth + spacing;
                                        return total;
                                    }
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    anchors.top: parent.top
                                    anchors.topMargin: 8
                                    spacing: 12
                                    Repeater {
                                        model: page.modelData.chips
                                        delegate: AbstractButton {
                                            id: chip
                                            required property suggestionChip modelData
                                            objectName: "suggestionChip"
                                            readonly property string labelKey: chip.modelData.labelKey
                                            readonly property string promptKey: chip.modelData.promptKey
                                            readonly property string label: emptyState.texts.text(labelKey)
                                            readonly property string prompt: emptyState.texts.text(promptKey)
                                            hoverEnabled: true
                                            // The padding sits on the chip, not the row, so that it follows
                                            // the icon to the right-hand side in right-to-left languages.
                                            leftPadding: 16
                                            rightPadding: 16
                                            implicitWidth: implicitContentWidth + leftPadding + rightPadding
                                            implicitHeight: 40
                                            Accessible.name: label
                                            contentItem: Row {
                                                spacing: 8
                                                Icon {
                                                    objectName: "chipIcon"
                                                    anchors.verticalCenter: parent.verticalCenter
                                                    name: chip.modelData.icon
                                                    size: 18
                                                    color: AppTheme.colors.primary
                                                }
                                                Text {
                                                    textFormat: Text.PlainText
                                                    anchors.verticalCenter: parent.verticalCenter
                                                    text: chip.label
                                                    color: AppTheme.colors.onSurface
                                                    font.pixelSize: 14
                                                }
                                            }
                                            background: Rectangle {
                                                radius: 20
                                                color: chip.hovered ? Qt.darker(AppTheme.colors.surfaceContainerHighest, 1.04)
                                                                    : AppTheme.colors.surfaceContainerHighest
                                                border.width: 1
                                                border.color: AppTheme.alpha(AppTheme.colors.outline, 0.2)
                                            }
                                            onClicked: emptyState.sendPrompt(promptKey)
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}

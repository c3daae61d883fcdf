import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui
import Zarn.Settings

// Clears the flag of the shipped MCP servers' preparation, so that the next start prepares them
// again, and asks the user to restart. Opened on top of the settings home.
Rectangle {
    id: page

    objectName: "resetBundledServersScreen"
    readonly property AppLocalizationsCatalogue texts: AppLocalizations.current

    signal closed()

    color: AppTheme.colors.surface

    BundledServersReset {
        id: reset
        onSucceeded: successDialog.open()
        onFailed: error => {
            failureDialog.message = page.texts.resetServersFailed + error;
            failureDialog.open();
        }
    }

    ModernAppBar {
        id: appBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: page.texts.settingsResetBundledServers
        leading: backButton
    }
    IconButton {
        id: backButton
        objectName: "back"
        iconName: "arrow_back"
        ToolTip.text: "Back"
        onClicked: page.closed()
    }

    Flickable {
        id: body
        anchors.top: appBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        contentWidth: width
        contentHeight: Math.max(height, content.implicitHeight + 48)
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: content
            width: Math.min(body.width - 48, 560)
            anchors.centerIn: parent
            spacing: 24

            Icon {
                Layout.alignment: Qt.AlignHCenter
                name: "refresh"
                size: 80
                color: "#FF9800"
            }
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: page.texts.resetServersHeading
                color: AppTheme.colors.onSurface
                font.pixelSize: 24
                font.weight: Font.Bold
                wrapMode: Text.Wrap
            }
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: page.texts.resetServersExplanation
                color: AppTheme.colors.onSurfaceVariant
                font.pixelSize: 16
                wrapMode: Text.Wrap
            }
            PrimaryButton {
                objectName: "resetButton"
                Layout.alignment: Qt.AlignHCenter
                label: page.texts.resetServersButton
                icon: "restart_alt"
                loading: reset.running
                onActivated: reset.reset()
            }
            DialogAction {
                objectName: "cancelButton"
                Layout.alignment: Qt.AlignHCenter
                text: page.texts.cancel
                onClicked: page.closed()
            }
        }
    }

    SettingsFormDialog {
        id: successDialog
        objectName: "resetSuccessDialog"
        title: ""
        RowLayout {
            spacing: 8
            Icon { name: "check_circle"; color: "#2E7D32" }
            Text {
                textFormat: Text.PlainText
                text: page.texts.resetServersSuccessTitle
                color: AppTheme.colors.onSurface
                font.pixelSize: AppTheme.text.headlineSmall.pixelSize
            }
        }
        Text {
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
            objectName: "resetSuccessMessage"
            Layout.fillWidth: true
            text: page.texts.resetServersSuccessMessage
            color: AppTheme.colors.onSurfaceVariant
            font.pixelSize: AppTheme.text.bodyMedium.pixelSize
            wrapMode: Text.Wrap
        }
        actions: [
            DialogAction {
                objectName: "okAction"
                text: page.texts.ok
                onClicked: successDialog.close()
            }
        ]
    }

    SettingsFormDialog {
        id: failureDialog
        objectName: "resetFailureDialog"
        property string message
        title: ""
        RowLayout {
            spacing: 8
            Icon { name: "error"; color: AppTheme.colors.error }
            Text {
                textFormat: Text.PlainText
                text: page.texts.resetServersErrorTitle
                color: AppTheme.colors.onSurface
                font.pixelSize: AppTheme.text.headlineSmall.pixelSize
            }
        }
        Text {
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
            objectName: "resetFailureMessage"
            Layout.fillWidth: true
            text: failureDialog.message
            color: AppTheme.colors.onSurfaceVariant
            font.pixelSize: AppTheme.text.bodyMedium.pixelSize
            wrapMode: Text.Wrap
        }
        actions: [
            DialogAction {
                objectName: "okAction"
                text: page.texts.ok
                onClicked: failureDialog.close()
            }
        ]
    }
}

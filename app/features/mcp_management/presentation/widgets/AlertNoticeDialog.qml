import QtQuick
import QtQuick.Controls
import Zarn.Ui

// A modal notice with an icon before its title and one OK button.
Dialog {
    id: dialog

    property string iconName: "error"
    property string message

    modal: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(460, (parent ? parent.width : 460) - 32)

    header: Row {
        spacing: 10
        leftPadding: 24
        topPadding: 20
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: dialog.iconName
            size: 24
            color: AppTheme.colors.error
        }
        Text {
            objectName: "alert_title"
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            text: dialog.title
            color: AppTheme.colors.onSurface
            font.pixelSize: AppTheme.text.titleLarge.pixelSize
            font.weight: Font.Medium
        }
    }
    contentItem: Text {
        objectName: "alert_message"
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        text: dialog.message
        color: AppTheme.colors.onSurface
    }
    footer: DialogButtonBox {
        Button {
            objectName: "alert_ok"
            text: AppLocalizations.current.ok
            onClicked: dialog.close()
        }
    }
}

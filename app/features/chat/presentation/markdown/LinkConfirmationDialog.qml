import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui
import Zarn.Chat

// "Open Link": asks before a tapped link leaves the application. `decided(true)` only for "Open".
Dialog {
    id: dialog

    property string target
    signal decided(bool open)

    modal: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(480, (parent ? parent.width : 480) - 48)
    padding: 24
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    property bool answered: false
    onClosed: if (!answered) { answered = true; decided(false) }

    function answer(open: bool): void {
        answered = true;
        decided(open);
        close();
    }

    background: Rectangle { radius: 20; color: AppTheme.colors.surface; border.color: AppTheme.colors.outlineVariant }

    header: RowLayout {
        spacing: 10
        Item { width: 14 }
        Icon { name: "open_in_new"; size: 22; color: AppTheme.colors.primary; Layout.topMargin: 20 }
        Text {
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
            text: "Open Link"
            color: AppTheme.colors.onSurface
            font.pixelSize: AppTheme.text.titleLarge.pixelSize
            font.weight: Font.DemiBold
            Layout.topMargin: 20
            Layout.fillWidth: true
        }
    }

    contentItem: ColumnLayout {
        spacing: 12
        Text {
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
            text: "Open this link in your browser?"
            color: AppTheme.colors.onSurface
            font.pixelSize: AppTheme.text.bodyLarge.pixelSize
            Layout.fillWidth: true
            wrapMode: Text.Wrap
        }
        TextEdit {
            horizontalAlignment: TextEdit.AlignLeft
            textFormat: TextEdit.PlainText
            objectName: "linkTarget"
            text: dialog.target
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.WrapAnywhere
            font.family: "monospace"
            font.pixelSize: 13
            color: AppTheme.colors.onSurfaceVariant
            Layout.fillWidth: true
        }
    }

    footer: RowLayout {
        spacing: 8
        Item { Layout.fillWidth: true }
        SecondaryButton { objectName: "cancelButton"; label: "Cancel"; onActivated: dialog.answer(false) }
        PrimaryButton {
            objectName: "openButton"; label: "Open"; icon: "open_in_browser"
            onActivated: dialog.answer(true)
            Layout.rightMargin: 20; Layout.bottomMargin: 20
        }
    }
}

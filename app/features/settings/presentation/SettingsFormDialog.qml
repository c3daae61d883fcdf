import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui

// A settings dialog: its title, its content (the default children), the action buttons at the end.
// Closes on Escape or a press outside, which chooses nothing.
Popup {
    id: dialog

    property string title
    default property alias content: contentColumn.data
    property alias actions: actionRow.data

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 24
    width: Math.min(480, parent ? parent.width - 48 : 480)

    background: Rectangle {
        radius: 28
        color: AppTheme.colors.surfaceContainerHigh
    }
    Overlay.modal: Rectangle {
        color: AppTheme.alpha(AppTheme.colors.scrim, 0.32)
    }

    // Declared as a property of its own, not in place under contentItem: an id under a deferred
    // property would make its assignment immediate anyway.
    readonly property ColumnLayout body: ColumnLayout {
        spacing: 16
        Text {
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
            objectName: "dialogTitle"
            Layout.fillWidth: true
            visible: text.length > 0
            text: dialog.title
            color: AppTheme.colors.onSurface
            font.pixelSize: AppTheme.text.headlineSmall.pixelSize
            font.weight: AppTheme.text.headlineSmall.weight
            wrapMode: Text.Wrap
        }
        ColumnLayout {
            id: contentColumn
            Layout.fillWidth: true
            spacing: 12
        }
        RowLayout {
            id: actionRow
            Layout.alignment: Qt.AlignRight
            spacing: 8
        }
    }
    contentItem: body
}

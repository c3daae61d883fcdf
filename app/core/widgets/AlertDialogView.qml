import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui

// A Material 3 alert dialog: title, body, actions at the end. Closes on Escape or a press outside.
Popup {
    id: dialog

    property alias titleItem: titleSlot.data
    property string title
    property string message
    default property alias actions: actionRow.data

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 24
    width: Math.min(560, Math.max(280, implicitWidth), parent ? parent.width - 48 : 560)

    background: Rectangle {
        radius: 28
        color: AppTheme.colors.surfaceContainerHigh
    }

    Overlay.modal: Rectangle {
        color: AppTheme.alpha(AppTheme.colors.scrim, 0.32)
    }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 150 }
        NumberAnimation { property: "scale"; from: 0.9; to: 1; duration: 150; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 100 }
    }

    // Declared as a property of its own, not in place under contentItem: an id under a deferred
    // property would make its assignment immediate anyway.
    readonly property ColumnLayout body: ColumnLayout {
        spacing: 16

        Item {
            id: titleSlot
            Layout.fillWidth: true
            implicitHeight: childrenRect.height
            implicitWidth: childrenRect.width
            visible: children.length > 0
        }
        Text {
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
            Layout.fillWidth: true
            visible: titleSlot.children.length === 0 && dialog.title.length > 0
            text: dialog.title
            color: AppTheme.colors.onSurface
            font.pixelSize: AppTheme.text.headlineSmall.pixelSize
            font.weight: AppTheme.text.headlineSmall.weight
            wrapMode: Text.Wrap
        }
        Text {
            objectName: "dialogMessage"
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
            Layout.fillWidth: true
            Layout.maximumWidth: 480
            text: dialog.message
            color: AppTheme.colors.onSurfaceVariant
            font.pixelSize: AppTheme.text.bodyMedium.pixelSize
            font.letterSpacing: AppTheme.text.bodyMedium.letterSpacing
            wrapMode: Text.Wrap
        }
        RowLayout {
            id: actionRow
            Layout.alignment: Qt.AlignRight
            Layout.topMargin: 8
            spacing: 8
        }
    }
    contentItem: body
}

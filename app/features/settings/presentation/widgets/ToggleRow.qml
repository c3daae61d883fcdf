import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui

// A title, a subtitle and a switch at the end. `toggled` carries the switch's new value; the shown
// value follows `checked` (the holder's), so a refused change springs back.
Item {
    id: row

    property string title
    property string subtitle
    property bool checked
    property string iconName: ""
    property color iconColor: AppTheme.colors.onSurfaceVariant
    signal toggled(bool value)

    Layout.fillWidth: true
    implicitHeight: Math.max(56, texts.implicitHeight + 16)
    opacity: enabled ? 1 : 0.5

    Icon {
        id: leadingIcon
        visible: row.iconName.length > 0
        name: row.iconName
        color: row.iconColor
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
    }
    ColumnLayout {
        id: texts
        anchors.left: leadingIcon.visible ? leadingIcon.right : parent.left
        anchors.leftMargin: leadingIcon.visible ? 16 : 0
        anchors.right: toggle.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Text {
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: row.title
            color: AppTheme.colors.onSurface
            font.pixelSize: 16
            wrapMode: Text.Wrap
        }
        Text {
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
            Layout.fillWidth: true
            visible: text.length > 0
            text: row.subtitle
            color: AppTheme.colors.onSurfaceVariant
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
    }
    Switch {
        id: toggle
        objectName: "switch"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        checked: row.checked
        onToggled: {
            const value = checked;
            checked = Qt.binding(() => row.checked);
            row.toggled(value);
        }
    }
}

import QtQuick
import QtQuick.Layouts
import Zarn.Ui

// A form field's frame: its label above, the field, and its error text (red) when there is one.
ColumnLayout {
    id: frame

    property string label
    property string errorText
    default property alias field: slot.data

    spacing: 4

    Text {
        textFormat: Text.PlainText
        text: frame.label
        color: AppTheme.colors.onSurfaceVariant
        font.pixelSize: 12
        font.weight: Font.Medium
    }
    Item {
        id: slot
        Layout.fillWidth: true
        implicitHeight: children.length > 0 ? children[0].implicitHeight : 0
    }
    Text {
        objectName: "fieldError"
        horizontalAlignment: Text.AlignLeft
        Layout.fillWidth: true
        visible: frame.errorText !== ""
        textFormat: Text.PlainText
        text: frame.errorText
        color: AppTheme.colors.error
        font.pixelSize: 12
        wrapMode: Text.Wrap
    }
}

import QtQuick
import Zarn.Ui

// A tab's icon and label.
Row {
    id: tabLabel

    property string iconName
    property string label
    property bool selected: false

    spacing: 8
    Icon {
        name: tabLabel.iconName
        size: 20
        color: tabLabel.selected ? AppTheme.colors.primary : AppTheme.colors.onSurfaceVariant
        anchors.verticalCenter: parent.verticalCenter
    }
    Text {
        textFormat: Text.PlainText
        text: tabLabel.label
        color: tabLabel.selected ? AppTheme.colors.primary : AppTheme.colors.onSurfaceVariant
        font.pixelSize: 14
        font.weight: Font.Medium
        anchors.verticalCenter: parent.verticalCenter
    }
}

import QtQuick
import QtQuick.Layouts
import Zarn.Ui

// One counter of the projects heading: a label in small capitals with its icon, the number below.
GlassContainer {
    id: tile

    property string label
    property string iconName
    property color tint: AppTheme.colors.primary
    property int value: 0

    implicitHeight: 96
    radius: 14
    padding: 14
    fillOpacity: AppTheme.dark ? 0.12 : 0.55

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: tile.padding
        spacing: 6
        RowLayout {
            Layout.fillWidth: true
            Text {
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: tile.label
                color: AppTheme.colors.onSurfaceVariant
                font.pixelSize: 11
                font.weight: Font.DemiBold
                font.letterSpacing: 1
            }
            Icon {
                name: tile.iconName
                size: 18
                color: tile.tint
            }
        }
        Text {
            objectName: "stat_" + tile.label
            textFormat: Text.PlainText
            text: String(tile.value)
            color: AppTheme.colors.onSurface
            font.pixelSize: 30
            font.weight: Font.Bold
        }
    }
}

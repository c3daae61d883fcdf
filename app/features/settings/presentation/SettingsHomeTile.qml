import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui

// One entry of the settings home: icon, title and second line, and at its end a chevron (entries
// that lead somewhere) or a switch.
ItemDelegate {
    id: tile

    property string iconName
    property string title
    property string subtitle
    property bool leads: false
    property bool hasSwitch: false
    property bool switchOn: false

    signal switched(bool value)

    Layout.fillWidth: true
    leftPadding: 16
    rightPadding: 16
    topPadding: 10
    bottomPadding: 10
    onClicked: if (tile.hasSwitch) tile.switched(!tile.switchOn)

    contentItem: RowLayout {
        spacing: 16
        Icon {
            name: tile.iconName
            color: AppTheme.colors.onSurfaceVariant
            visible: tile.iconName.length > 0
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
                objectName: "tileTitle"
                Layout.fillWidth: true
                text: tile.title
                color: AppTheme.colors.onSurface
                font.pixelSize: AppTheme.text.bodyLarge.pixelSize
                elide: Text.ElideRight
            }
            Text {
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
                objectName: "tileSubtitle"
                Layout.fillWidth: true
                visible: text.length > 0
                text: tile.subtitle
                color: AppTheme.colors.onSurfaceVariant
                font.pixelSize: AppTheme.text.bodyMedium.pixelSize
                wrapMode: Text.Wrap
            }
        }
        Switch {
            objectName: "tileSwitch"
            visible: tile.hasSwitch
            checked: tile.switchOn
            onToggled: tile.switched(checked)
        }
        Icon {
            visible: tile.leads
            // The chevron points along the reading direction.
            name: "chevron_right"
            color: AppTheme.colors.onSurfaceVariant
        }
    }
}

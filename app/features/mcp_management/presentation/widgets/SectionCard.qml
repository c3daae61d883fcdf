import QtQuick
import QtQuick.Layouts
import Zarn.Ui

// A card of the MCP servers page: an icon and a title, optional controls at the end, then content.
Rectangle {
    id: card

    property string iconName
    property string title
    default property alias content: body.data
    property alias trailing: trailingRow.data

    implicitHeight: column.implicitHeight + 32
    radius: 12
    color: AppTheme.colors.surfaceContainerLow
    border.width: 1
    border.color: AppTheme.colors.outlineVariant

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Icon {
                name: card.iconName
                size: 22
                color: AppTheme.colors.primary
            }
            Text {
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: card.title
                color: AppTheme.colors.onSurface
                font.pixelSize: AppTheme.text.titleMedium.pixelSize
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
            Row {
                id: trailingRow
                spacing: 4
            }
        }
        Column {
            id: body
            Layout.fillWidth: true
            spacing: 8
        }
    }
}

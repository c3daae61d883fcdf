import QtQuick
import QtQuick.Layouts
import Zarn.Ui

// A titled card of the tester: icon, title, optional controls at the right, then its content.
Rectangle {
    id: card

    property string title
    property string iconName
    property color iconColor: AppTheme.colors.primary
    // Controls at the right of the title.
    default property alias content: body.data
    property alias trailing: trailingRow.data

    color: AppTheme.colors.surfaceContainerLow
    radius: 12
    border.color: AppTheme.alpha(AppTheme.colors.outline, 0.3)
    implicitHeight: column.implicitHeight + 32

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
                size: 20
                color: card.iconColor
            }
            Text {
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: card.title
                font.pixelSize: 16
                font.weight: Font.DemiBold
                color: AppTheme.colors.onSurface
                elide: Text.ElideRight
            }
            Row {
                id: trailingRow
                spacing: 4
            }
        }
        ColumnLayout {
            id: body
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 12
        }
    }
}

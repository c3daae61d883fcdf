import QtQuick
import QtQuick.Layouts
import Zarn.Ui

// A titled card of the Overview tab; its children stack under the title.
Rectangle {
    id: section

    property string title
    property string iconName
    default property alias content: body.data

    implicitHeight: body.implicitHeight + 32
    radius: 16
    color: AppTheme.colors.surfaceContainerLow
    border.width: 1
    border.color: AppTheme.colors.outlineVariant

    ColumnLayout {
        id: body
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        spacing: 8
        RowLayout {
            spacing: 8
            Icon {
                name: section.iconName
                size: 20
                color: AppTheme.colors.primary
            }
            Text {
                textFormat: Text.PlainText
                text: section.title
                color: AppTheme.colors.onSurface
                font.pixelSize: 15
                font.weight: Font.DemiBold
            }
        }
    }
}

import QtQuick
import QtQuick.Layouts
import Zarn.Ui

// One counter of the project header: an icon in a tinted square, the number, its label.
Rectangle {
    id: stat

    property string label
    property string iconName
    property color tint: AppTheme.colors.primary
    property int value: 0

    implicitHeight: column.implicitHeight + 24
    radius: 14
    color: AppTheme.colors.surfaceContainerLow
    border.width: 1
    border.color: AppTheme.colors.outlineVariant

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 12
        spacing: 6
        Rectangle {
            implicitWidth: 32
            implicitHeight: 32
            radius: 8
            color: AppTheme.alpha(stat.tint, 0.12)
            Icon {
                anchors.centerIn: parent
                name: stat.iconName
                size: 18
                color: stat.tint
            }
        }
        Text {
            objectName: "detailStat_" + stat.label
            textFormat: Text.PlainText
            text: String(stat.value)
            color: AppTheme.colors.onSurface
            font.pixelSize: 24
            font.weight: Font.Bold
        }
        Text {
            horizontalAlignment: Text.AlignLeft
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: stat.label
            color: AppTheme.colors.onSurfaceVariant
            font.pixelSize: 12
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
}

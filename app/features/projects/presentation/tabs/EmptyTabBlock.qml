import QtQuick
import QtQuick.Layouts
import Zarn.Ui

// The empty state of a tab: an icon, a heading, a line and a "Refresh" button, centred in a block of
// 60 % of the window's height.
Item {
    id: block

    property string iconName
    property string heading
    property string line

    signal refresh()

    implicitHeight: Math.max(column.implicitHeight + 32, (block.Window.window ? block.Window.window.height : 600) * 0.6)

    ColumnLayout {
        id: column
        anchors.centerIn: parent
        width: Math.min(block.width - 32, 420)
        spacing: 10
        Icon {
            Layout.alignment: Qt.AlignHCenter
            name: block.iconName
            size: 56
            color: AppTheme.colors.onSurfaceVariant
        }
        Text {
            objectName: "emptyHeading"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
            text: block.heading
            color: AppTheme.colors.onSurface
            font.pixelSize: 18
            font.weight: Font.DemiBold
        }
        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
            text: block.line
            color: AppTheme.colors.onSurfaceVariant
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }
        SecondaryButton {
            objectName: "emptyRefresh"
            Layout.alignment: Qt.AlignHCenter
            label: "Refresh"
            icon: "refresh"
            onActivated: block.refresh()
        }
    }
}

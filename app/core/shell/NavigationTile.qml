import QtQuick
import Zarn.Ui

// One section in the sidebar or the drawer: a rounded row that reacts to the pointer as a whole.
Item {
    id: tile

    required property var item
    property bool selected: false
    signal tapped()

    implicitHeight: 48
    implicitWidth: 200
    Accessible.role: Accessible.Button
    Accessible.name: item.label

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: tile.selected ? AppTheme.alpha(AppTheme.colors.primaryContainer, 0.4)
                             : area.containsMouse ? AppTheme.alpha(AppTheme.colors.onSurface, 0.06) : "transparent"
    }
    Row {
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 16
        Icon {
            objectName: "icon"
            name: tile.selected ? tile.item.selectedIcon : tile.item.icon
            size: 24
            color: tile.selected ? AppTheme.colors.primary : AppTheme.colors.onSurfaceVariant
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            textFormat: Text.PlainText
            objectName: "label"
            text: tile.item.label
            color: tile.selected ? AppTheme.colors.primary : AppTheme.colors.onSurfaceVariant
            font.pixelSize: AppTheme.text.bodyLarge.pixelSize
            font.letterSpacing: AppTheme.text.bodyLarge.letterSpacing
            font.weight: tile.selected ? 600 : 500
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: tile.tapped()
    }
}

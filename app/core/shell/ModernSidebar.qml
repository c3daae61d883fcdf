pragma ComponentBehavior: Bound
import QtQuick
import Zarn.Ui

// The wide shell's navigation: logo and "ZARN" over the four sections. A tap goes to the section,
// also when it is the current one.
Rectangle {
    id: sidebar

    property string currentRoute
    signal navigate(string route)

    width: 250
    color: AppTheme.colors.surface

    Rectangle {
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 1
        color: AppTheme.alpha(AppTheme.colors.outlineVariant, 0.6)
    }

    Column {
        anchors.fill: parent
        anchors.rightMargin: 1
        spacing: 4

        Row {
            objectName: "header"
            height: 88
            leftPadding: 24
            spacing: 12
            AppLogo {
                width: 40
                height: 40
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                textFormat: Text.PlainText
                text: "ZARN"
                color: AppTheme.text.titleLarge.color
                font.pixelSize: AppTheme.text.titleLarge.pixelSize
                font.bold: true
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        Repeater {
            model: NavigationItems.items
            NavigationTile {
                required property var modelData
                item: modelData
                objectName: "sidebarItem" + modelData.label
                x: 12
                width: sidebar.width - 25
                selected: modelData.route === sidebar.currentRoute
                onTapped: sidebar.navigate(modelData.route)
            }
        }
    }
}

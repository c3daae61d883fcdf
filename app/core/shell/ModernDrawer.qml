pragma ComponentBehavior: Bound
import QtQuick
import Zarn.Ui

// The medium shell's navigation drawer content: logo and "ZARN" over a line, the four sections,
// the version at the bottom.
Rectangle {
    id: drawer

    property string currentRoute
    // The drawer closes first; the section is opened unless it is the current one.
    signal navigate(string route)

    color: AppTheme.colors.surface

    Column {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        topPadding: 32
        bottomPadding: 16
        spacing: 12
        AppLogo {
            width: 48
            height: 48
            anchors.horizontalCenter: parent.horizontalCenter
        }
        Text {
            textFormat: Text.PlainText
            text: "ZARN"
            color: AppTheme.text.headlineSmall.color
            font.pixelSize: AppTheme.text.headlineSmall.pixelSize
            font.bold: true
            anchors.horizontalCenter: parent.horizontalCenter
        }
    }
    Rectangle {
        id: line
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        height: 1
        color: AppTheme.alpha(AppTheme.colors.outlineVariant, 0.6)
    }
    Column {
        anchors.top: line.bottom
        anchors.topMargin: 8
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 4
        Repeater {
            model: NavigationItems.items
            NavigationTile {
                required property var modelData
                item: modelData
                objectName: "drawerItem" + modelData.label
                x: 12
                width: drawer.width - 24
                selected: modelData.route === drawer.currentRoute
                onTapped: drawer.navigate(modelData.route)
            }
        }
    }
    Text {
        textFormat: Text.PlainText
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        anchors.horizontalCenter: parent.horizontalCenter
        text: "Version 1.1.0"
        color: AppTheme.alpha(AppTheme.colors.onSurface, 0.5)
        font.pixelSize: AppTheme.text.bodySmall.pixelSize
    }
}

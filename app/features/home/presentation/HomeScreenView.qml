import QtQuick
import QtQuick.Controls
import Zarn.Ui
import Zarn.Home

// The home page ("/"): the "ZARN" app bar with the theme button, the update banner on top of the
// body. The dashboard comes with its own screen.
RoutePage {
    id: screen

    ModernAppBar {
        id: appBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: "ZARN"
        actions: [
            IconButton {
                objectName: "themeToggle"
                iconName: AppTheme.dark ? "light_mode" : "dark_mode"
                ToolTip.text: "Toggle theme"
                onClicked: ThemeModeProvider.toggleTheme()
            }
        ]
    }
    Column {
        anchors.top: appBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        UpdateBanner {}
    }
    Text {
        textFormat: Text.PlainText
        objectName: "body"
        anchors.centerIn: parent
        anchors.verticalCenterOffset: appBar.height / 2
        text: "Home"
        color: AppTheme.text.titleMedium.color
        font.pixelSize: AppTheme.text.titleMedium.pixelSize
        font.weight: AppTheme.text.titleMedium.weight
    }
}

import QtQuick
import Zarn.Ui
import Zarn.Team

// An employee's page ("/team/:id"): the id from the path in the title; nothing is loaded.
RoutePage {
    id: screen

    ModernAppBar {
        id: appBar
        objectName: "appBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: "Employee " + screen.argument
    }
    Text {
        textFormat: Text.PlainText
        objectName: "body"
        anchors.centerIn: parent
        anchors.verticalCenterOffset: appBar.height / 2
        text: "Employee Detail Screen"
        color: AppTheme.text.bodyMedium.color
        font.pixelSize: AppTheme.text.bodyMedium.pixelSize
        font.letterSpacing: AppTheme.text.bodyMedium.letterSpacing
    }
}

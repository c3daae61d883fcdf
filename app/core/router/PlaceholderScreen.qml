import QtQuick
import QtQuick.Controls
import Zarn.Ui

// A page whose screen is still to come: its app bar and its title. Pages outside the shell get a
// back button (pop, or home when nothing lies below).
RoutePage {
    id: screen

    property string title
    property string body: title
    property bool showBack: false
    // Where the back button goes when nothing lies below.
    property string backLocation: "/"

    ModernAppBar {
        id: appBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: screen.title
        leading: screen.showBack ? backButton : null
    }
    IconButton {
        id: backButton
        objectName: "back"
        visible: screen.showBack
        iconName: "arrow_back"
        ToolTip.text: "Back"
        onClicked: {
            if (!RouterProvider.pop())
                RouterProvider.go(screen.backLocation);
        }
    }

    Text {
        textFormat: Text.PlainText
        objectName: "body"
        anchors.centerIn: parent
        anchors.verticalCenterOffset: appBar.height / 2
        text: screen.body
        color: AppTheme.text.titleMedium.color
        font.pixelSize: AppTheme.text.titleMedium.pixelSize
        font.weight: AppTheme.text.titleMedium.weight
    }
}

import QtQuick
import QtQuick.Controls
import Zarn.Ui

// The router's error page: a location no route matches, or a navigation the router rejected.
Rectangle {
    id: screen

    // The requested location as the router holds it (path, query and fragment).
    property string location

    color: AppTheme.colors.surface

    ModernAppBar {
        id: appBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: "Error"
    }

    Column {
        anchors.centerIn: parent
        anchors.verticalCenterOffset: appBar.height / 2
        spacing: 16
        width: Math.min(parent.width - 48, 560)

        Icon {
            objectName: "errorIcon"
            anchors.horizontalCenter: parent.horizontalCenter
            name: "error_outline"
            size: 64
            color: "#F44336"
        }
        Text {
            textFormat: Text.PlainText
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "Page not found"
            color: AppTheme.text.headlineSmall.color
            font.pixelSize: AppTheme.text.headlineSmall.pixelSize
            font.weight: AppTheme.text.headlineSmall.weight
        }
        Text {
            textFormat: Text.PlainText
            objectName: "location"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WrapAnywhere
            text: screen.location
            color: AppTheme.text.bodyMedium.color
            font.pixelSize: AppTheme.text.bodyMedium.pixelSize
            font.letterSpacing: AppTheme.text.bodyMedium.letterSpacing
        }
        PrimaryButton {
            objectName: "goHome"
            anchors.horizontalCenter: parent.horizontalCenter
            label: "Go Home"
            icon: "home"
            onActivated: RouterProvider.go("/")
        }
    }
}

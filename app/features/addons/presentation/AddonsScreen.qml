pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui
import Zarn.Addons

// The add-ons page ("/addons"): one card per registered add-on with its state and the controls its
// state allows; a banner with the last failure.
RoutePage {
    id: screen

    objectName: "addonsScreen"

    ModernAppBar {
        id: appBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: "Addons"
        leading: backButton
    }
    IconButton {
        id: backButton
        objectName: "back"
        iconName: "arrow_back"
        ToolTip.text: "Back"
        onClicked: RouterProvider.go("/settings")
    }

    ProgressBar {
        objectName: "loading"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: appBar.bottom
        visible: AddonsProvider.isLoading
        indeterminate: true
    }

    ColumnLayout {
        anchors.top: appBar.bottom
        anchors.topMargin: 8
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        spacing: 8

        Rectangle {
            objectName: "errorBanner"
            visible: AddonsProvider.hasError
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            implicitHeight: bannerRow.implicitHeight + 16
            radius: 8
            color: AppTheme.colors.errorContainer
            RowLayout {
                id: bannerRow
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                anchors.leftMargin: 12
                anchors.rightMargin: 8
                spacing: 8
                Icon { name: "error_outline"; size: 20; color: AppTheme.colors.error }
                Text {
                    objectName: "errorText"
                    horizontalAlignment: Text.AlignLeft
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: AddonsProvider.error
                    wrapMode: Text.Wrap
                    color: AppTheme.colors.onErrorContainer
                    font.pixelSize: 14
                }
                Button {
                    objectName: "dismiss"
                    text: "Dismiss"
                    flat: true
                    onClicked: AddonsProvider.clearError()
                }
            }
        }

        ListView {
            id: list
            objectName: "addonList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 8
            model: AddonsProvider.addons
            ScrollBar.vertical: ScrollBar {}
            topMargin: 8
            bottomMargin: 16
            delegate: AddonCard {
                width: list.width - 32
                x: 16
            }
        }
    }
}

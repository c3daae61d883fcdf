pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui
import Zarn.Marketplace

// The MCP marketplace ("/settings/marketplace"): the catalogue (Browse), the shipped and installed
// servers (Installed), installs from a file. A package's details open above it, inside this page, so
// its listener for the controller's outcomes stays active beneath them.
RoutePage {
    id: screen

    objectName: "marketplaceScreen"
    color: AppTheme.colors.surface

    readonly property McpController controller: MarketplaceProvider.controller

    function showDetails(packageId: string): void {
        stack.push(detailsComponent, { packageId: packageId });
    }

    SnackBarQueue {
        id: snacks
        onShowRequested: (text, isError, durationMs) => snackBar.show(text, isError, durationMs)
    }
    Connections {
        target: MarketplaceProvider
        function onSnackBarRequested(text: string, isError: bool, durationMs: int) { snacks.enqueue(text, isError, durationMs) }
    }

    StackView {
        id: stack
        anchors.fill: parent
        initialItem: mainPage
    }

    Component {
        id: detailsComponent
        ServerDetailsScreen {
            onBackRequested: stack.pop()
            onSnackBarRequested: (text, isError, durationMs) => snacks.enqueue(text, isError, durationMs)
        }
    }

    Item {
        id: mainPage

        ModernAppBar {
            id: appBar
            z: 2
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            title: "MCP Marketplace"
            leading: backButton
            actions: [
                IconButton {
                    objectName: "installFromFile"
                    iconName: "upload"
                    ToolTip.text: "Install from File"
                    enabled: !screen.controller.isLoading
                    onClicked: MarketplaceProvider.startInstallFromFile()
                }
            ]
        }
        IconButton {
            id: backButton
            objectName: "back"
            iconName: "arrow_back"
            ToolTip.text: "Back"
            onClicked: {
                if (!RouterProvider.pop())
                    RouterProvider.go("/settings");
            }
        }

        AppTabBar {
            id: tabs
            objectName: "marketplaceTabs"
            anchors.top: appBar.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            TabButton { objectName: "browseTab"; text: "Browse" }
            TabButton { objectName: "installedTab"; text: "Installed" }
        }

        // Runs while the controller works; the same height stays empty otherwise.
        Item {
            id: progressSlot
            anchors.top: tabs.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            height: 4
            ProgressBar {
                objectName: "operationProgress"
                anchors.fill: parent
                visible: screen.controller.isLoading
                indeterminate: true
            }
        }

        StackLayout {
            anchors.top: progressSlot.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            currentIndex: tabs.currentIndex

            BrowseTab {
                onPackageTapped: packageId => screen.showDetails(packageId)
            }
            InstalledTab {
                dialogParent: screen
            }
        }
    }

    SnackBar {
        id: snackBar
        objectName: "snackBar"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
    }
}

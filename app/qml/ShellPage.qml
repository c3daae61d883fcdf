import QtQuick
import Zarn

// The shell route's page on the root navigator: the root shell around the shell's own navigator.
ModernRootShell {
    id: shellPage

    // The shell's entry of the router's pages: its own pages and the path it shows.
    property navigatorPage descriptor

    currentRoute: descriptor.currentPath
    onNavigationRequested: route => RouterProvider.go(route)
    content: PageNavigator {
        objectName: "shellNavigator"
        pages: shellPage.descriptor.pages
    }

    // Messages that a page leaves for the page it navigates to, over the shell's pages.
    SnackBar {
        id: appSnackBar
        objectName: "appSnackBar"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        Connections {
            target: AppSnackBar
            function onShowRequested(text: string, durationMs: int) { appSnackBar.show(text, false, durationMs) }
        }
    }
}

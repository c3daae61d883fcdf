import QtQuick
import Zarn

// The shell route's page on the root navigator: the root shell around the shell's own navigator.
ModernRootShell {
    id: shellPage

    // {key, kind: "shell", pages, currentPath} from the router.
    property var descriptor: ({})

    currentRoute: descriptor.currentPath || ""
    onNavigationRequested: route => RouterProvider.go(route)
    content: PageNavigator {
        objectName: "shellNavigator"
        pages: shellPage.descriptor.pages || []
    }
}

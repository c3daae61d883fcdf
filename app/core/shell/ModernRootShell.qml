pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Zarn.Ui

// The frame around the main sections. By its width: a sidebar beside the content (> 1024); the
// content with a navigation drawer opened by the platform's drawer gestures (641 to 1024); the
// content over a bottom bar on "/", "/chat", "/projects", "/files" and "/team" (<= 640). The content
// enters once, when the shell is created: a 300 ms fade with a slide from a tenth of its width.
Item {
    id: shell

    // The shell's own navigator.
    property Item content: null
    // The path of the current location inside the shell.
    property string currentRoute
    // A tap on a destination; whoever holds the shell navigates through the router, so the gate
    // runs for it.
    signal navigationRequested(string route)

    // The sidebar until the shell has its width (as in the usual window): the content is then not laid
    // out beside a bottom bar first.
    readonly property string layout: width > 1024 || width <= 0 ? "sidebar" : width > 640 ? "drawer" : "bottom"
    readonly property bool bottomBarShown: layout === "bottom" && NavigationItems.showsBottomBar(currentRoute)
    // The navigation drawer, made when the drawer layout is first used (null before).
    property Drawer drawer: null
    readonly property alias entrance: entrance

    function go(route: string): void { navigationRequested(route) }

    onContentChanged: if (content) { content.parent = contentArea; content.anchors.fill = contentArea }

    Rectangle { anchors.fill: parent; color: AppTheme.colors.surface }

    ModernSidebar {
        id: sidebar
        objectName: "sidebar"
        visible: shell.layout === "sidebar"
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        currentRoute: shell.currentRoute
        onNavigate: (route) => shell.go(route)
    }

    Item {
        id: contentFrame
        anchors.top: parent.top
        anchors.bottom: bottomBarFrame.visible ? bottomBarFrame.top : parent.bottom
        anchors.left: sidebar.visible ? sidebar.right : parent.left
        anchors.right: parent.right
        clip: true

        Item {
            id: contentArea
            objectName: "contentArea"
            width: parent.width
            height: parent.height
            property real fade: 0
            property real slide: 0.1
            opacity: fade
            transform: Translate { x: contentArea.slide * contentArea.width * (shell.LayoutMirroring.enabled ? -1 : 1) }
        }
        ParallelAnimation {
            id: entrance
            running: true
            NumberAnimation { target: contentArea; property: "fade"; from: 0; to: 1; duration: 300; easing.type: Easing.OutQuad }
            NumberAnimation { target: contentArea; property: "slide"; from: 0.1; to: 0; duration: 300; easing.type: Easing.OutCubic }
        }
    }

    // The bottom bar and the drawer's content exist while their layout is in use: a start in a wide
    // window builds neither.
    BoundLoader {
        id: bottomBarFrame
        active: shell.layout === "bottom"
        visible: shell.bottomBarShown
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        sourceComponent: ModernBottomNavigation {
            objectName: "bottomBar"
            currentRoute: shell.currentRoute
            onNavigate: (route) => shell.go(route)
        }
    }

    // The drawer itself is made at the first use of its layout, then kept (closed in the others).
    function noteLayout(): void {
        if (layout === "drawer" && !drawer)
            drawer = drawerComponent.createObject(shell) as Drawer;
    }
    onLayoutChanged: noteLayout()
    Component.onCompleted: noteLayout()
    Component {
        id: drawerComponent
        Drawer {
            id: navDrawer
            objectName: "drawer"
            parent: shell
            edge: shell.LayoutMirroring.enabled ? Qt.RightEdge : Qt.LeftEdge
            interactive: shell.layout === "drawer"
            width: Math.min(304, shell.width * 0.85)
            height: shell.height
            padding: 0
            onInteractiveChanged: if (!interactive) close()
            background: Rectangle { color: AppTheme.colors.surface }
            contentItem: BoundLoader {
                active: navDrawer.interactive || navDrawer.visible
                sourceComponent: ModernDrawer {
                    currentRoute: shell.currentRoute
                    onNavigate: (route) => {
                        navDrawer.close();
                        if (route !== shell.currentRoute)
                            shell.go(route);
                    }
                }
            }
        }
    }
}

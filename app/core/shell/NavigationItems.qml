pragma Singleton
import QtQuick

// The four sections that the sidebar, the drawer and the bottom bar offer, and their rules.
QtObject {
    readonly property var items: [
        { route: "/", label: "Home", icon: "home_outlined", selectedIcon: "home" },
        { route: "/chat", label: "Chat", icon: "chat_bubble_outline", selectedIcon: "chat_bubble" },
        { route: "/projects", label: "Projects", icon: "work_outline", selectedIcon: "work" },
        { route: "/settings", label: "Settings", icon: "settings_outlined", selectedIcon: "settings" }
    ]
    // The routes on which a narrow shell shows the bottom bar.
    readonly property var bottomBarRoutes: ["/", "/chat", "/projects", "/files", "/team"]

    function showsBottomBar(route: string): bool { return bottomBarRoutes.indexOf(route) >= 0 }
    // The bar's current item: the first whose route is the current route, else "Home".
    function bottomIndex(route: string): int {
        for (let i = 0; i < items.length; ++i)
            if (items[i].route === route)
                return i;
        return 0;
    }
}

import QtQuick
import QtTest
import Zarn
import Zarn.TestFakes

Item {
    id: root
    width: 1400
    height: 800

    function page(key, type, argument) {
        return NavigatorPages.page(key, type, argument || "");
    }

    function descriptor(route, type) {
        return NavigatorPages.shell(route, type || "HomeScreenView");
    }

    Component { id: shellPage; ShellPage {} }
    Component { id: navigator; PageNavigator { anchors.fill: parent } }
    Component { id: routerView; PageNavigator { anchors.fill: parent; pages: RouterProvider.rootPages } }

    // The routes the shell asked for, in order.
    property var calls: []

    TestCase {
        name: "Shell"
        when: windowShown

        function makeShell(width, route) {
            root.calls = [];
            const shell = createTemporaryObject(shellPage, root, { width: width, height: 700, descriptor: descriptor(route) });
            shell.navigationRequested.connect(function (to) { root.calls = root.calls.concat([to]); });
            wait(50);  // positioners lay out before the next frame
            return shell;
        }

        function test_layoutByWidth_data() {
            return [
                { tag: "1025 sidebar", width: 1025, route: "/", sidebar: true, drawer: false, bar: false },
                { tag: "1024 drawer", width: 1024, route: "/", sidebar: false, drawer: true, bar: false },
                { tag: "641 drawer", width: 641, route: "/", sidebar: false, drawer: true, bar: false },
                { tag: "640 bar on home", width: 640, route: "/", sidebar: false, drawer: false, bar: true },
                { tag: "500 bar on files", width: 500, route: "/files", sidebar: false, drawer: false, bar: true },
                { tag: "500 no bar on addons", width: 500, route: "/addons", sidebar: false, drawer: false, bar: false },
                { tag: "500 no bar on a project's page", width: 500, route: "/projects/create", sidebar: false, drawer: false, bar: false },
            ];
        }
        function test_layoutByWidth(data) {
            const shell = makeShell(data.width, data.route);
            compare(findChild(shell, "sidebar").visible, data.sidebar);
            // The drawer is made by the first use of its layout; the bar and the drawer's content
            // are built only while their layout is in use.
            compare(shell.drawer !== null, data.drawer);
            compare(shell.drawer !== null && shell.drawer.interactive, data.drawer);
            const bar = findChild(shell, "bottomBar");
            compare(bar !== null, data.width <= 640);
            compare(bar !== null && bar.visible, data.bar);
            compare(shell.drawer !== null && shell.drawer.contentItem.item !== null, data.drawer);
            const content = findChild(shell, "contentArea");
            const expectedWidth = data.sidebar ? data.width - 250 : data.width;
            compare(content.width, expectedWidth);
            if (data.bar)
                compare(content.height, 700 - findChild(shell, "bottomBar").height);
        }

        function test_bottomBarOnFilesMarksHomeWithItsOutlinedIcon() {
            const shell = makeShell(500, "/files");
            const bar = findChild(shell, "bottomBar");
            compare(bar.currentIndex, 0);
            const home = findChild(bar, "bottomItemHome");
            compare(findChild(home, "label").color, AppTheme.colors.primary);
            compare(findChild(home, "label").font.weight, 600);
            tryCompare(findChild(home, "outlinedIcon"), "opacity", 1);
            tryCompare(findChild(home, "selectedIcon"), "opacity", 0);
            compare(findChild(home, "outlinedIcon").text, "home");
            compare(findChild(home, "outlinedIcon").font.family, Icons.outlined);
            // On "/" itself the filled icon shows.
            const onHome = makeShell(500, "/");
            tryCompare(findChild(findChild(onHome, "bottomItemHome"), "selectedIcon"), "opacity", 1);
        }

        function test_bottomBarSizes_data() {
            return [
                { tag: "640", width: 640, height: 70, icon: 26, selected: 13, other: 12.5, line: true },
                { tag: "600", width: 600, height: 65, icon: 24, selected: 12.5, other: 12, line: false },
                { tag: "480", width: 480, height: 60, icon: 22, selected: 12, other: 11.5, line: false },
            ];
        }
        function test_bottomBarSizes(data) {
            const shell = makeShell(data.width, "/");
            const bar = findChild(shell, "bottomBar");
            compare(bar.height, data.height);
            compare(bar.iconSize, data.icon);
            compare(findChild(findChild(bar, "bottomItemHome"), "label").size, data.selected);
            compare(findChild(findChild(bar, "bottomItemChat"), "label").size, data.other);
            compare(findChild(bar, "topLine").visible, data.line);
        }

        function test_sidebarMarksExactRouteOnly() {
            const onChat = makeShell(1200, "/chat");
            const sidebar = findChild(onChat, "sidebar");
            verify(findChild(sidebar, "sidebarItemChat").selected);
            verify(!findChild(sidebar, "sidebarItemHome").selected);
            const onDetail = makeShell(1200, "/projects/abc");
            for (const label of ["Home", "Chat", "Projects", "Settings"])
                verify(!findChild(findChild(onDetail, "sidebar"), "sidebarItem" + label).selected);
        }

        function test_taps() {
            // Sidebar: goes also to the current route.
            let shell = makeShell(1200, "/chat");
            mouseClick(findChild(findChild(shell, "sidebar"), "sidebarItemChat"));
            mouseClick(findChild(findChild(shell, "sidebar"), "sidebarItemSettings"));
            compare(root.calls, ["/chat", "/settings"]);
            // Bottom bar: a tap on the current item does nothing.
            shell.visible = false;
            shell = makeShell(500, "/chat");
            mouseClick(findChild(findChild(shell, "bottomBar"), "bottomItemChat"));
            mouseClick(findChild(findChild(shell, "bottomBar"), "bottomItemProjects"));
            compare(root.calls, ["/projects"]);
            // On "/files" the marked "Home" is not the current route: it navigates.
            shell.visible = false;
            shell = makeShell(500, "/files");
            mouseClick(findChild(findChild(shell, "bottomBar"), "bottomItemHome"));
            compare(root.calls, ["/"]);
        }

        function test_drawerTaps() {
            const shell = makeShell(800, "/chat");
            shell.drawer.open();
            tryCompare(shell.drawer, "position", 1);
            const chat = findChild(shell.drawer.contentItem, "drawerItemChat");
            mouseClick(chat);
            tryCompare(shell.drawer, "position", 0);
            compare(root.calls, []);
            shell.drawer.open();
            tryCompare(shell.drawer, "position", 1);
            mouseClick(findChild(shell.drawer.contentItem, "drawerItemHome"));
            tryCompare(shell.drawer, "position", 0);
            compare(root.calls, ["/"]);
        }

        // Right to left (Arabic): the sidebar on the right, the content on its left.
        function test_sidebarMirrored() {
            const shell = makeShell(1200, "/");
            shell.LayoutMirroring.enabled = true;
            shell.LayoutMirroring.childrenInherit = true;
            wait(50);
            compare(findChild(shell, "sidebar").x, 1200 - 250);
            compare(findChild(shell, "contentArea").parent.x, 0);
            // The drawer comes from the right-hand edge.
            shell.width = 800;
            tryVerify(() => shell.drawer !== null);
            compare(shell.drawer.edge, Qt.RightEdge);
        }

        function test_entrancePlaysOnceOnCreation() {
            const shell = makeShell(1200, "/");
            const content = findChild(shell, "contentArea");
            verify(shell.entrance.running);
            verify(content.opacity < 1);
            tryCompare(content, "opacity", 1, 1000);
            compare(content.slide, 0);
            shell.descriptor = descriptor("/chat", "ChatScreen");
            verify(!shell.entrance.running);
        }

        function test_pageTransition() {
            const nav = createTemporaryObject(navigator, root);
            nav.pages = [root.page("/team", "EmployeesScreen")];
            const first = nav.frames["/team"];
            compare(first.progress, 1);  // the first page does not animate in
            nav.pages = [root.page("/team", "EmployeesScreen"),
                         root.page("/team/7", "EmployeeDetailScreen", "7")];
            const second = nav.frames["/team/7"];
            verify(second.animating);
            verify(second.progress < 1);
            tryCompare(second, "progress", 1, 1000);
            compare(nav.frames["/team"], first);  // the page below kept
            compare(findChild(second.page, "appBar").title, "Employee 7");
            compare(findChild(second.page, "body").text, "Employee Detail Screen");
            // A pop: the top page leaves backwards, the page below stays.
            nav.pages = [root.page("/team", "EmployeesScreen")];
            verify(second.leaving);
            compare(nav.frames["/team"], first);
            tryVerify(function () { return second.progress === 0 || !second.page; }, 1000);
        }

        // A go replaces the page: the new one enters over the old one, which goes after the transition.
        function test_replacedPageGoesAfterTheTransition() {
            const nav = createTemporaryObject(navigator, root);
            nav.pages = [root.page("/", "HomeScreenView")];
            nav.pages = [root.page("/chat", "ChatScreen")];
            compare(nav.children.length, 2);
            verify(nav.frames["/chat"].animating);
            tryCompare(nav.children, "length", 1, 1000);
            compare(nav.keys, ["/chat"]);
        }

        function test_routerWithShellAndOutside() {
            const view = createTemporaryObject(routerView, root);
            RouterProvider.go("/team/7");
            tryVerify(function () { return view.keys.length === 1 && view.keys[0] === "shell"; });
            const shell = view.topPage;
            tryCompare(shell, "currentRoute", "/team/7");
            const inner = findChild(shell, "shellNavigator");
            compare(inner.keys, ["/team", "/team/7"]);
            RouterProvider.go("/settings/mcp");
            tryCompare(view, "keys", ["/settings", "/settings/mcp"]);
            RouterProvider.go("/nowhere");
            tryVerify(function () { return view.topPage && view.topPage.location === "/nowhere"; });
            mouseClick(findChild(view.topPage, "goHome"));
            tryCompare(RouterProvider, "location", "/");
        }
    }
}

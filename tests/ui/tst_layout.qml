import QtQuick
import QtTest
import Zarn

Item {
    id: root
    width: 1000
    height: 600

    Component { id: appBar; ModernAppBar { title: "ZARN" } }
    Component { id: glass; GlassContainer { width: 200; height: 100 } }
    Component { id: decorated; DecoratedBox { width: 100; height: 100 } }
    Component { id: loading; LoadingIndicator { message: "Loading servers" } }
    Component { id: box; Rectangle { width: 50; height: 50 } }
    Component { id: icon; Icon {} }
    Component {
        id: scrolledPage
        Item {
            width: 600
            height: 400
            property alias bar: pageBar
            property alias flick: pageFlick
            Flickable {
                id: pageFlick
                anchors.fill: parent
                topMargin: pageBar.height
                contentHeight: 2000
                Rectangle { width: 600; height: 2000; color: "red" }
            }
            ModernAppBar { id: pageBar; width: 600; title: "ZARN"; backdrop: pageFlick }
        }
    }
    Component {
        id: appBarWithActions
        ModernAppBar {
            title: "ZARN"
            leading: IconButton { objectName: "leading"; iconName: "menu" }
            actions: [
                IconButton { objectName: "first"; iconName: "dark_mode" },
                IconButton { objectName: "last"; iconName: "settings_outlined" }
            ]
        }
    }

    TestCase {
        name: "Layout"
        when: windowShown

        // The blur's layer is drawn again at every change in its source, so it is only there while the
        // page's content lies under the bar.
        function test_appBarBlursOnlyContentUnderIt_data() {
            return [
                { tag: "at rest", contentY: -64, under: false },
                { tag: "pulled down", contentY: -120, under: false },
                { tag: "scrolled under", contentY: 10, under: true },
                { tag: "scrolled back", contentY: -64, under: false, via: 300 },
            ];
        }
        function test_appBarBlursOnlyContentUnderIt(data) {
            const page = createTemporaryObject(scrolledPage, root);
            if (data.via !== undefined)
                page.flick.contentY = data.via;
            page.flick.contentY = data.contentY;
            compare(page.bar.contentUnderBar, data.under);
            compare(findChild(page.bar, "appBarBlur").visible, page.bar.blurs && data.under);
        }

        function test_appBarColumns_data() {
            return [
                { tag: "480 narrow", width: 480, toolbar: 56, logo: 28, title: 18, before: 16, after: 4 },
                { tag: "481 middle", width: 481, toolbar: 60, logo: 28, title: 20, before: 20, after: 4 },
                { tag: "600 middle", width: 600, toolbar: 60, logo: 28, title: 20, before: 20, after: 4 },
                { tag: "601 wide", width: 601, toolbar: 64, logo: 32, title: 22, before: 24, after: 8 },
            ];
        }
        function test_appBarColumns(data) {
            const bar = createTemporaryObject(appBar, root, { width: data.width });
            compare(bar.toolbarHeight, data.toolbar);
            compare(findChild(bar, "toolbar").height, data.toolbar);
            compare(findChild(bar, "logo").width, data.logo);
            verify(findChild(bar, "logo").ready);
            compare(findChild(bar, "title").font.pixelSize, data.title);
            compare(bar.titleSpacing, data.before);
            compare(bar.actionSpacing, data.after);
            compare(bar.implicitHeight, 64);
        }

        function test_appBarActionsAndLeading() {
            const bar = createTemporaryObject(appBarWithActions, root, { width: 800 });
            const first = findChild(bar, "first");
            const last = findChild(bar, "last");
            // Each action followed by its space (8 when wide), then the final 8.
            compare(last.mapToItem(bar, 0, 0).x + last.width, bar.width - 8 - 8);
            compare(last.mapToItem(bar, 0, 0).x - (first.mapToItem(bar, 0, 0).x + first.width), 8);
            const leading = findChild(bar, "leading");
            verify(leading.mapToItem(bar, 0, 0).x < findChild(bar, "logo").mapToItem(bar, 0, 0).x);
        }

        function test_iconFontsLoad() {
            compare(Icons.filled, "ZARN Material Icons");
            compare(Icons.outlined, "ZARN Material Icons Outlined");
            const outlined = createTemporaryObject(icon, root, { name: "settings_outlined" });
            compare(outlined.text, "settings");
            compare(outlined.font.family, "ZARN Material Icons Outlined");
            tryVerify(function() { return outlined.contentWidth > 0 && outlined.contentWidth <= 30; });
            const filled = createTemporaryObject(icon, root, { name: "error_outline" });
            compare(filled.font.family, "ZARN Material Icons");
            // The ligature draws one glyph, as wide as it is tall.
            tryVerify(function() { return filled.contentWidth > 0 && filled.contentWidth <= 30; });
        }

        function test_glassDefaults() {
            const g = createTemporaryObject(glass, root);
            compare(g.radius, 16);
            compare(g.decoration.borderWidth, 1.2);
            verify(g.decoration.color.a > 0);
            // Assigned, not an initial property: Qt 6.4 drops a list of values given to createObject.
            const withGradient = createTemporaryObject(glass, root);
            withGradient.gradient = ["#2563EB", "#7C3AED"];
            compare(withGradient.decoration.color, Qt.color("transparent"));
            compare(withGradient.decoration.gradient.length, 2);
        }

        function decoration(color, gradient) {
            return AppTheme.boxDecoration(0, color, "transparent", 0, [], gradient);
        }
        // The corners of the box: top left and bottom right, as [red, green, blue] rounded to 0 or 1.
        function corners(item) {
            const image = grabImage(item);
            return [image.pixel(3, 3), image.pixel(96, 96)].map(c => [Math.round(c.r), Math.round(c.g), Math.round(c.b)]);
        }
        function test_decoratedBoxFillAndGradient() {
            const b = createTemporaryObject(decorated, root, { decoration: decoration("#00ff00", []) });
            waitForRendering(b);
            compare(corners(b), [[0, 1, 0], [0, 1, 0]]);
            // Top-left to bottom-right.
            b.decoration = decoration("transparent", ["#ff0000", "#0000ff"]);
            tryVerify(() => JSON.stringify(corners(b)) === JSON.stringify([[1, 0, 0], [0, 0, 1]]), 2000);
            // New colours restop the gradient.
            b.decoration = decoration("transparent", ["#0000ff", "#ff0000"]);
            tryVerify(() => JSON.stringify(corners(b)) === JSON.stringify([[0, 0, 1], [1, 0, 0]]), 2000);
            // Back to a plain fill: the gradient no longer covers it.
            b.decoration = decoration("#00ff00", []);
            tryVerify(() => JSON.stringify(corners(b)) === JSON.stringify([[0, 1, 0], [0, 1, 0]]), 2000);
        }

        function test_loadingIndicator() {
            const indicator = createTemporaryObject(loading, root);
            compare(indicator.children[0].size, 40);
            compare(indicator.children[0].strokeWidth, 3);
            compare(indicator.children[0].color, AppTheme.colors.primary);
            compare(indicator.spacing, 16);
            // The message in the body-medium style.
            compare(indicator.children[1].font.pixelSize, 14);
            compare(indicator.children[1].font.letterSpacing, 0.25);
        }

        function test_staggeredDuration_data() {
            return [{ tag: "0", index: 0, ms: 300 }, { tag: "1", index: 1, ms: 350 }, { tag: "20", index: 20, ms: 1300 }];
        }
        function test_staggeredDuration(data) {
            const item = createTemporaryObject(box, root);
            const animation = AppAnimations.staggered(item, data.index);
            compare(animation.duration, data.ms);
            compare(animation.easing.type, Easing.OutCubic);
            verify(item.opacity < 1);
            tryCompare(item, "opacity", 1, data.ms + 2000);
        }

        function test_fadeAndScaleIn() {
            const a = createTemporaryObject(box, root);
            const fade = AppAnimations.fadeIn(a, 250);
            compare(fade.duration, 250);
            compare(fade.easing.type, Easing.InOutQuad);
            tryCompare(a, "opacity", 1, 2000);
            const b = createTemporaryObject(box, root);
            const scale = AppAnimations.scaleIn(b);
            compare(scale.duration, 600);
            compare(b.scale < 1, true);
            tryCompare(b, "scale", 1, 3000);
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
// Zarn.Ui only: importing Zarn would load every feature module before the first page.
import Zarn.Ui

// A navigator that shows a list of pages as the router describes them (navigatorPage), the last on
// top. Pages are kept by key: a page that stays keeps its state; a new top
// page enters with the route transition over the old ones, which go once it has entered; a top page
// that goes while the page below stays (a pop) leaves with the reverse transition.
Item {
    id: navigator

    property list<navigatorPage> pages

    // The frame of each page shown, by key, and the keys in order.
    property var frames: ({})
    property var keys: []
    readonly property Item topPage: keys.length > 0 && frames[keys[keys.length - 1]] ? frames[keys[keys.length - 1]].page : null

    clip: true

    // Pages are built from their files (the descriptor's url): compiled ahead, and loaded only once
    // a page of that type is first shown, or earlier on the loader thread when start-up asks.
    property var _components: ({})

    function componentFor(url: string): Component {
        if (url === "")
            return null;
        if (!_components[url])
            _components[url] = Qt.createComponent(url);
        return _components[url];
    }

    function createPage(frame: PageFrame, descriptor: navigatorPage): Item {
        const component = componentFor(String(descriptor.url));
        let page = null;
        if (!component || component.status !== Component.Ready)
            console.warn("could not build the page " + descriptor.page + (component ? ": " + component.errorString() : ""));
        else if (descriptor.kind === PageKind.Shell)
            page = component.createObject(frame, { descriptor: descriptor });
        else if (descriptor.kind === PageKind.Error)
            page = component.createObject(frame, { location: descriptor.state.fullLocation });
        else
            page = component.createObject(frame);
        const item = page as Item;
        if (!item) {
            console.warn("could not build the page " + descriptor.page);
            return null;
        }
        item.anchors.fill = frame;
        frame.page = item;
        updatePage(frame, descriptor);
        return item;
    }

    function updatePage(frame: PageFrame, descriptor: navigatorPage): void {
        if (descriptor.kind === PageKind.Shell && frame.page) {
            // The shell page's descriptor, written by name: naming the shell's type here would load
            // the shell with this navigator, also on starts that show onboarding.
            frame.page["descriptor"] = descriptor;
            return;
        }
        const routed = frame.page as RoutePage;
        if (!routed)
            return;
        if (routed.argument !== descriptor.argument)
            routed.argument = descriptor.argument;
        routed.routerState = descriptor.state;
    }

    function sync() {
        const newKeys = [];
        for (let i = 0; i < pages.length; ++i)
            newKeys.push(pages[i].key);
        const oldKeys = keys;
        const oldTop = oldKeys.length > 0 ? oldKeys[oldKeys.length - 1] : "";
        const newTop = newKeys.length > 0 ? newKeys[newKeys.length - 1] : "";
        const topIsNew = newTop !== "" && oldKeys.indexOf(newTop) < 0;
        const next = {};
        for (let i = 0; i < pages.length; ++i) {
            const d = pages[i];
            let frame = frames[d.key];
            if (frame && !frame.leaving) {
                updatePage(frame, d);
            } else {
                frame = frameComponent.createObject(navigator, { key: d.key });
                createPage(frame, d);
                if (d.key === newTop && topIsNew && oldKeys.length > 0)
                    frame.enter();
            }
            frame.z = i + 1;
            next[d.key] = frame;
        }
        for (const key of oldKeys) {
            if (newKeys.indexOf(key) >= 0)
                continue;
            const gone = frames[key];
            if (!gone)
                continue;
            if (!topIsNew && key === oldTop) {
                // A pop: the old top leaves above the page that stays.
                gone.z = pages.length + 1;
                gone.finishedLeaving.connect(function () { gone.destroy(); });
                gone.leave();
            } else if (topIsNew) {
                // Replaced: stays below the entering page until it has entered.
                gone.z = 0;
                gone.destroyLater();
            } else {
                gone.destroy();
            }
        }
        frames = next;
        keys = newKeys;
        updateVisibility();
    }

    // Only the top page (and, while it moves, the one below) is drawn; the others keep their state.
    function updateVisibility() {
        for (let i = 0; i < keys.length; ++i) {
            const frame = frames[keys[i]];
            const above = i + 1 < keys.length ? frames[keys[i + 1]] : null;
            frame.visible = !above || above.animating || above.leaving;
        }
    }

    onPagesChanged: sync()
    Component.onCompleted: sync()

    Component {
        id: frameComponent
        PageFrame {
            width: navigator.width
            height: navigator.height
            onAnimatingChanged: navigator.updateVisibility()
        }
    }
}

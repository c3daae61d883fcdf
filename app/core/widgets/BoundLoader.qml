import QtQuick

// A Loader for files with `pragma ComponentBehavior: Bound` (whose inline components may then use the
// ids around them). Qt 6.4's Loader creates its item in a context of its own, which a bound
// component refuses ("Cannot instantiate bound component outside its creation context");
// createObject creates the item in the component's own context. Like Loader, the item takes this
// loader's size once it has one, and this loader takes the item's implicit size.
Item {
    id: host

    property bool active: true
    property Component sourceComponent: null
    // The created item; null while inactive.
    readonly property Item item: d.item

    signal loaded()

    implicitWidth: d.item ? d.item.implicitWidth : 0
    implicitHeight: d.item ? d.item.implicitHeight : 0

    QtObject {
        id: d
        property Item item: null
        // The component `item` was made from.
        property Component made: null
        property bool completed: false

        // Makes the item anew only when what is to be shown changed (a change signal may come with
        // the same value).
        function reload(): void {
            if (!completed)
                return;
            const wanted = host.active ? host.sourceComponent : null;
            if (wanted === d.made && (d.item !== null) === (wanted !== null))
                return;
            const old = d.item;
            d.item = null;
            d.made = null;
            if (old) {
                old.visible = false;
                old.parent = null;
                old.destroy();
            }
            if (!wanted)
                return;
            // Until this loader has a size (a layout gives it one when it next polishes), the item
            // keeps its implicit size: a width of 0 would lay its text out a letter per line.
            const created = host.width > 0 ? wanted.createObject(host, { width: host.width })
                                           : wanted.createObject(host);
            if (!created)
                return;
            created.width = Qt.binding(() => host.width > 0 ? host.width : created.implicitWidth);
            created.height = Qt.binding(() => host.height > 0 ? host.height : created.implicitHeight);
            d.made = wanted;
            d.item = created;
            host.loaded();
        }
    }

    onActiveChanged: d.reload()
    onSourceComponentChanged: d.reload()
    Component.onCompleted: {
        d.completed = true;
        d.reload();
    }
    Component.onDestruction: d.completed = false
}

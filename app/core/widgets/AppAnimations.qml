pragma Singleton
import QtQuick

// Entrance animations that play once, when called from the item's Component.onCompleted:
//   AppAnimations.staggered(item, index)   opacity 0→1 and a rise of 20, 300 ms + 50 ms × index
//   AppAnimations.fadeIn(item, duration)   opacity 0→1 over `duration`
//   AppAnimations.scaleIn(item)            scale 0.8→1.0 over 600 ms
// Each returns the running animation; it lives and dies with the item.
QtObject {
    function staggeredDuration(index: int): int { return 300 + 50 * index; }

    readonly property Component staggeredAnimation: Component {
        NumberAnimation {
            id: animation
            property Item item: null
            property Translate rise: null
            property real progress: 0
            target: animation
            property: "progress"
            from: 0
            to: 1
            easing.type: Easing.OutCubic
            onProgressChanged: if (item) { item.opacity = progress; rise.y = 20 * (1 - progress); }
        }
    }
    readonly property Component translate: Component { Translate {} }
    readonly property Component fadeAnimation: Component {
        NumberAnimation { property: "opacity"; from: 0; to: 1; easing.type: Easing.InOutQuad }
    }
    readonly property Component scaleAnimation: Component {
        NumberAnimation { property: "scale"; from: 0.8; to: 1.0; duration: 600; easing.type: Easing.OutCubic }
    }

    function staggered(item: Item, index: int): Animation {
        const rise = translate.createObject(item, { y: 20 });
        const list = [];
        for (let i = 0; i < item.transform.length; ++i)
            list.push(item.transform[i]);
        list.push(rise);
        item.transform = list;
        item.opacity = 0;
        const animation = staggeredAnimation.createObject(item, {
            item: item, rise: rise, duration: staggeredDuration(index)
        });
        animation.start();
        return animation;
    }

    function fadeIn(item: Item, duration: int) {
        item.opacity = 0;
        const animation = fadeAnimation.createObject(item, { target: item, duration: duration, running: true });
        return animation;
    }

    function scaleIn(item: Item) {
        item.scale = 0.8;
        const animation = scaleAnimation.createObject(item, { target: item, running: true });
        return animation;
    }
}

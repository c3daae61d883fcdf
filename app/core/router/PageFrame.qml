import QtQuick

// One page on a navigator with the route transition: over 300 ms the page's opacity follows the
// animation directly while it scales from 0.95 to 1.0 along an ease-out-back curve. The reverse
// plays the same way backwards.
Item {
    id: frame

    property string key
    property Item page: null
    // The route animation, 0 to 1.
    property real progress: 1
    readonly property real curved: {
        // Ease-out-back with the standard overshoot.
        const s = 1.70158;
        const t = progress - 1;
        return t * t * ((s + 1) * t + s) + 1;
    }
    readonly property bool animating: animation.running

    signal finishedLeaving()

    opacity: progress
    // A page on its way out takes no more presses: they belong to the page it uncovers.
    enabled: !leaving
    transform: Scale {
        origin.x: frame.width / 2
        origin.y: frame.height / 2
        xScale: 0.95 + 0.05 * frame.curved
        yScale: 0.95 + 0.05 * frame.curved
    }

    function enter() {
        animation.stop();
        leaving = false;
        animation.from = 0;
        animation.to = 1;
        progress = 0;
        animation.start();
    }
    property bool leaving: false
    function leave() {
        animation.stop();
        leaving = true;
        animation.from = progress;
        animation.to = 0;
        animation.start();
    }

    // A replaced page stays under the entering one for the length of its transition.
    function destroyLater() { doom.start() }
    Timer {
        id: doom
        interval: 300
        onTriggered: frame.destroy()
    }

    NumberAnimation {
        id: animation
        target: frame
        property: "progress"
        duration: 300
        onFinished: if (frame.leaving) frame.finishedLeaving()
    }
}

import QtQuick
import Zarn.Ui

// The language step's picture: the translate icon breathing (1 to 1.08 and back in 2.8 s), stepped a
// few times a second, for a few breaths each time the step is shown; then it rests. Every step
// redraws the whole window: left looping, this one icon kept a software-rendered window busy for as
// long as the wizard stayed open.
Item {
    id: picture

    property real iconSize: 140
    // Breaths each time the picture is shown.
    property int breaths: 3
    // True while the loop steps: only while the picture is shown, for its breaths.
    readonly property bool running: clock.running

    onVisibleChanged: if (visible) playing.restart()

    Timer {
        id: playing
        interval: clock.period * picture.breaths
        running: true
    }
    LoopClock {
        id: clock
        period: 2800
        rate: 8
        active: playing.running
    }
    Icon {
        anchors.centerIn: parent
        name: "translate"
        size: picture.iconSize
        color: AppTheme.colors.primary
        // The sine ease of 1 -> 1.08 -> 1 over one period; at rest, the icon's own size.
        scale: clock.running ? 1 + 0.04 * (1 - Math.cos(2 * Math.PI * clock.phase)) : 1
    }
}

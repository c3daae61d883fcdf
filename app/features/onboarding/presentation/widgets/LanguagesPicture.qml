import QtQuick
import Zarn.Ui

// The language step's looping picture: the translate icon breathing (1 to 1.08 and back in 2.8 s),
// stepped a few times a second. Every step redraws the whole window; drawn at every frame, this one
// icon kept a software-rendered window busy on a page where nothing else moves.
Item {
    id: picture

    property real iconSize: 140
    // True while the loop steps: only while the picture is shown.
    readonly property bool running: clock.running

    LoopClock {
        id: clock
        period: 2800
        rate: 8
    }
    Icon {
        anchors.centerIn: parent
        name: "translate"
        size: picture.iconSize
        color: AppTheme.colors.primary
        // The sine ease of 1 -> 1.08 -> 1 over one period.
        scale: 1 + 0.04 * (1 - Math.cos(2 * Math.PI * clock.phase))
    }
}

import QtQuick
import QtQuick.Shapes
import Zarn.Ui

// An indeterminate circular progress indicator: a three-quarter arc that turns once a second, in
// steps (see LoopClock: each step redraws the whole window). Not a render-thread animator: where
// the display gives no vertical sync (a software rasteriser), those are drawn as often as the render
// thread can, a few hundred frames a second.
Item {
    id: spinner

    property real size: 24
    property real strokeWidth: 2.5
    property color color: "white"

    implicitWidth: size
    implicitHeight: size

    // True while it turns: only while it is shown.
    readonly property bool running: clock.running

    LoopClock {
        id: clock
        period: 1000
        rate: 20
    }

    Shape {
        anchors.fill: parent
        antialiasing: true

        ShapePath {
            strokeColor: spinner.color
            strokeWidth: spinner.strokeWidth
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: spinner.width / 2
                centerY: spinner.height / 2
                radiusX: (spinner.width - spinner.strokeWidth) / 2
                radiusY: (spinner.height - spinner.strokeWidth) / 2
                startAngle: -90
                sweepAngle: 270
            }
        }

        rotation: 360 * clock.phase
    }
}

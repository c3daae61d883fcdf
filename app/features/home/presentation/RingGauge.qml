import QtQuick
import QtQuick.Shapes
import Zarn.Ui

// A small ring filled clockwise from the top by `fraction` (0 to 1).
Item {
    id: gauge

    property real fraction: 0
    property color color: AppTheme.colors.primary
    readonly property real clamped: Math.max(0, Math.min(1, fraction))

    implicitWidth: 32
    implicitHeight: 32

    Shape {
        anchors.fill: parent
        antialiasing: true
        ShapePath {
            strokeColor: AppTheme.alpha(gauge.color, 0.18)
            strokeWidth: 4
            fillColor: "transparent"
            PathAngleArc {
                centerX: gauge.width / 2
                centerY: gauge.height / 2
                radiusX: gauge.width / 2 - 3
                radiusY: gauge.height / 2 - 3
                startAngle: 0
                sweepAngle: 360
            }
        }
        ShapePath {
            strokeColor: gauge.color
            strokeWidth: 4
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: gauge.width / 2
                centerY: gauge.height / 2
                radiusX: gauge.width / 2 - 3
                radiusY: gauge.height / 2 - 3
                startAngle: -90
                sweepAngle: 360 * gauge.clamped
            }
        }
    }
}

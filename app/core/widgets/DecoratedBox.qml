pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Shapes
import Zarn.Ui

// Paints a boxDecoration (AppTheme.boxDecoration / createGradientDecoration): shadows, then a
// rounded box filled with a colour or a top-left to bottom-right gradient, then its border.
Item {
    id: box

    property boxDecoration decoration

    readonly property real radius: decoration.radius
    readonly property list<color> gradientColors: decoration.gradient

    // Each shadow: a soft edge of a few rounded layers, the widest faintest, reaching half the blur
    // radius out. Plain rectangles cost the same under every scene graph backend (no shader, no OpenGL).
    Repeater {
        model: box.decoration.shadows
        Item {
            id: shadow
            required property boxShadow modelData
            readonly property real spread: modelData.blurRadius / 2
            readonly property int layers: spread > 0 ? 4 : 1
            x: modelData.offsetX
            y: modelData.offsetY
            width: box.width
            height: box.height
            Repeater {
                model: shadow.layers
                Rectangle {
                    required property int index
                    readonly property real grow: shadow.spread * (shadow.layers - index) / shadow.layers
                    x: -grow
                    y: -grow
                    width: shadow.width + 2 * grow
                    height: shadow.height + 2 * grow
                    radius: box.radius + grow
                    color: shadow.modelData.color
                    opacity: 1 / shadow.layers
                }
            }
        }
    }

    Rectangle {
        id: fill
        anchors.fill: parent
        radius: box.radius
        visible: box.gradientColors.length === 0
        color: box.decoration.color
        border.color: box.decoration.borderColor
        border.width: box.decoration.borderWidth
        Behavior on color { ColorAnimation { duration: 200 } }
        Behavior on border.color { ColorAnimation { duration: 200 } }
    }

    // The gradient's path exists only for a box with a gradient: most boxes have a plain fill.
    BoundLoader {
        anchors.fill: parent
        active: box.gradientColors.length > 0
        sourceComponent: Component {
            Shape {
                id: shape
                antialiasing: true

                ShapePath {
                    id: path
                    readonly property real r: Math.min(box.radius, box.width / 2, box.height / 2)
                    readonly property real inset: box.decoration.borderWidth / 2
                    strokeWidth: box.decoration.borderWidth
                    strokeColor: box.decoration.borderWidth > 0 ? box.decoration.borderColor : "transparent"
                    fillGradient: LinearGradient {
                        id: gradient
                        x1: 0; y1: 0
                        x2: box.width; y2: box.height
                    }
                    startX: path.r; startY: path.inset
                    PathLine { x: box.width - path.r; y: path.inset }
                    PathArc { x: box.width - path.inset; y: path.r; radiusX: path.r - path.inset; radiusY: path.r - path.inset }
                    PathLine { x: box.width - path.inset; y: box.height - path.r }
                    PathArc { x: box.width - path.r; y: box.height - path.inset; radiusX: path.r - path.inset; radiusY: path.r - path.inset }
                    PathLine { x: path.r; y: box.height - path.inset }
                    PathArc { x: path.inset; y: box.height - path.r; radiusX: path.r - path.inset; radiusY: path.r - path.inset }
                    PathLine { x: path.inset; y: path.r }
                    PathArc { x: path.r; y: path.inset; radiusX: path.r - path.inset; radiusY: path.r - path.inset }
                }

                Component {
                    id: stopComponent
                    GradientStop {}
                }

                function rebuildStops() {
                    const colors = box.gradientColors;
                    const old = [];
                    for (let i = 0; i < gradient.stops.length; ++i)
                        old.push(gradient.stops[i]);
                    const stops = [];
                    for (let i = 0; i < colors.length; ++i)
                        stops.push(stopComponent.createObject(gradient, { position: colors.length > 1 ? i / (colors.length - 1) : 0, color: colors[i] }));
                    gradient.stops = stops;
                    // A new list of stops does not reach the path: handing it the gradient again repaints it.
                    path.fillGradient = null;
                    path.fillGradient = gradient;
                    for (const stop of old)
                        stop.destroy();
                }
                Connections {
                    target: box
                    function onGradientColorsChanged() { shape.rebuildStops() }
                }
                Component.onCompleted: rebuildStops()
            }
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import Zarn.Ui

// Frosted glass: the item behind it (`backdrop`) blurred, a translucent fill or a gradient, a thin
// border; shadows outside. The blur is the backdrop drawn from a texture a fraction of its size and
// scaled up smoothly: no shader, so it costs the same (and needs no OpenGL) under every scene graph
// backend.
Item {
    id: glass

    default property alias content: contentItem.data
    // The Gaussian deviation of the blur behind the glass.
    property real blur: 10
    // Opacity of the glass fill.
    property real fillOpacity: 0.1
    // Padding around the content.
    property real padding: 0
    property real radius: 16
    // The border: by default 1.2 wide in the base colour at 15 % (10 % over a gradient).
    property color borderColor: AppTheme.alpha(baseColor, hasGradient ? 0.10 : 0.15)
    property real borderWidth: 1.2
    property list<boxShadow> shadows
    // Colours of a top-left to bottom-right gradient; with one the glass has no fill colour.
    property list<color> gradient
    // What lies under the glass, blurred behind it; without one nothing is blurred.
    property Item backdrop: null

    // Where the item lies over its backdrop; re-read every frame, since layouts move it without
    // telling (mapToItem is no binding).
    property rect backdropRect: Qt.rect(0, 0, 0, 0)
    function updateBackdropRect() {
        if (!glass.backdrop)
            return;
        const r = glass.mapToItem(glass.backdrop, 0, 0, glass.width, glass.height);
        if (r.x !== backdropRect.x || r.y !== backdropRect.y || r.width !== backdropRect.width || r.height !== backdropRect.height)
            backdropRect = r;
    }
    Connections {
        target: glass.backdrop ? glass.Window.window : null
        function onAfterAnimating() { glass.updateBackdropRect() }
    }
    Component.onCompleted: updateBackdropRect()

    readonly property color baseColor: AppTheme.dark ? "black" : "white"
    readonly property bool hasGradient: gradient.length > 0
    readonly property boxDecoration decoration: AppTheme.boxDecoration(radius,
        hasGradient ? "transparent" : AppTheme.createGlassmorphism(radius, baseColor, fillOpacity).color,
        borderColor, borderWidth, [], gradient)

    implicitWidth: contentItem.childrenRect.width + 2 * padding
    implicitHeight: contentItem.childrenRect.height + 2 * padding

    // Shadows, outside the clip.
    DecoratedBox {
        anchors.fill: parent
        visible: glass.shadows.length > 0
        decoration: AppTheme.boxDecoration(glass.radius, "transparent", "transparent", 0, glass.shadows, [])
    }

    Item {
        id: clipped
        anchors.fill: parent

        // Drawn into a texture a fraction of the size and scaled up to cover the glass.
        ShaderEffectSource {
            id: behind
            anchors.fill: parent
            textureSize: AppTheme.reducedTextureSize(width, height, glass.blur)
            // The software renderer cannot draw this layer (Qt 6.4 crashes in it now and then).
            visible: glass.backdrop !== null && glass.blur > 0 && GraphicsInfo.api !== GraphicsInfo.Software
            sourceItem: glass.backdrop
            sourceRect: glass.backdropRect
            smooth: true
            live: true
            recursive: false
        }

        DecoratedBox {
            anchors.fill: parent
            decoration: glass.decoration
        }
    }

    Item {
        id: contentItem
        x: glass.padding
        y: glass.padding
        width: glass.width - 2 * glass.padding
        height: glass.height - 2 * glass.padding
    }
}

import QtQuick
import Zarn.Ui

// The responsive app bar: logo and title, an optional leading control, actions at the end. Its
// sizes follow its own width (> 600, 481-600, <= 480). Transparent over the blurred page
// (`backdrop`), tinted with the surface colour at 50 %.
Item {
    id: bar

    property string title
    // The controls at the end, each followed by its space.
    property list<Item> actions
    // An optional icon button before the title.
    property Item leading: null
    // What scrolls under the bar, blurred behind it.
    property Item backdrop: null

    // Where the item lies over its backdrop; re-read every frame, since layouts move it without
    // telling (mapToItem is no binding).
    property rect backdropRect: Qt.rect(0, 0, 0, 0)
    function updateBackdropRect() {
        if (!bar.backdrop)
            return;
        const r = bar.mapToItem(bar.backdrop, 0, 0, bar.width, bar.height);
        if (r.x !== backdropRect.x || r.y !== backdropRect.y || r.width !== backdropRect.width || r.height !== backdropRect.height)
            backdropRect = r;
    }
    Connections {
        target: bar.backdrop ? bar.Window.window : null
        function onAfterAnimating() { bar.updateBackdropRect() }
    }
    Component.onCompleted: {
        updateBackdropRect();
        placeActions();
    }
    onActionsChanged: placeActions()
    // The actions live in the action row, in their order.
    function placeActions(): void {
        for (let i = 0; i < actions.length; ++i)
            actions[i].parent = actionRow;
    }

    // Wide until the bar has its width (as in the usual window): its title is then not laid out at the
    // narrow size first.
    readonly property string column: width > 600 || width <= 0 ? "wide" : width > 480 ? "middle" : "narrow"
    readonly property real toolbarHeight: column === "wide" ? 64 : column === "middle" ? 60 : 56
    readonly property real logoSize: column === "wide" ? 32 : 28
    readonly property real titleSize: column === "wide" ? 22 : column === "middle" ? 20 : 18
    readonly property real titleSpacing: column === "wide" ? 24 : column === "middle" ? 20 : 16
    readonly property real actionSpacing: column === "wide" ? 8 : 4

    // The page reserves 64 at every width.
    implicitHeight: 64

    // The software renderer cannot draw the blur's layer (Qt 6.4 crashes in it now and then).
    readonly property bool blurs: backdrop !== null && GraphicsInfo.api !== GraphicsInfo.Software
    // A scrolling backdrop has nothing under the bar until its content scrolls there. A live layer is
    // drawn again whenever anything in its source changes (a spinner further down the page), so it
    // is only shown while there is something to blur.
    readonly property Flickable scrollingBackdrop: backdrop as Flickable
    readonly property bool contentUnderBar: scrollingBackdrop === null
        || scrollingBackdrop.contentY + scrollingBackdrop.topMargin > scrollingBackdrop.originY + 0.5

    // The blur: the backdrop drawn at a fifteenth of its size (so into a small texture) and scaled up
    // smoothly. No shader, so it needs no OpenGL under the software scene graph.
    ShaderEffectSource {
        id: behind
        objectName: "appBarBlur"
        anchors.fill: parent
        textureSize: AppTheme.reducedTextureSize(width, height, 15)
        visible: bar.blurs && bar.contentUnderBar
        sourceItem: visible ? bar.backdrop : null
        sourceRect: bar.backdropRect
        smooth: true
    }
    // Enough of the surface that scrolled content only tints the bar: the title and the actions stay
    // readable; without the blur the content would show sharp, so the bar is then all but opaque.
    Rectangle {
        anchors.fill: parent
        color: AppTheme.alpha(AppTheme.colors.surface, bar.blurs ? 0.85 : 0.96)
    }

    Item {
        id: toolbar
        objectName: "toolbar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        height: bar.toolbarHeight

        Row {
            id: leadingRow
            anchors.left: parent.left
            anchors.leftMargin: bar.leading ? 4 : 0
            anchors.verticalCenter: parent.verticalCenter
            data: bar.leading ? [bar.leading] : []
        }

        Row {
            id: titleRow
            anchors.left: leadingRow.right
            anchors.leftMargin: bar.titleSpacing
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12

            AppLogo {
                objectName: "logo"
                width: bar.logoSize
                height: bar.logoSize
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                textFormat: Text.PlainText
                objectName: "title"
                text: bar.title
                color: AppTheme.colors.onSurface
                font.pixelSize: bar.titleSize
                font.weight: 600
                elide: Text.ElideRight
                anchors.verticalCenter: parent.verticalCenter
            }
        }

        Row {
            id: actionRow
            anchors.right: parent.right
            // After the last action: its space, then the final 8.
            anchors.rightMargin: bar.actions.length > 0 ? bar.actionSpacing + 8 : 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: bar.actionSpacing
        }
    }
}

import QtQuick
import Zarn.Ui

// A Material icon by name: "home", "error_outline"; a name ending in "_outlined" ("home_outlined")
// takes the outlined set.
Text {
    id: icon
    textFormat: Text.PlainText

    property string name
    property real size: 24

    readonly property bool outlined: name.endsWith("_outlined")

    text: outlined ? name.slice(0, -"_outlined".length) : name
    font.family: outlined ? Icons.outlined : Icons.filled
    font.pixelSize: size
    color: AppTheme.colors.onSurface
    width: size
    height: size
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    renderType: Text.QtRendering
    // An arrow along the reading direction turns round in a right-to-left layout ("back" points to
    // the right there). A half turn keeps these glyphs whole: each is symmetric top to bottom.
    rotation: LayoutMirroring.enabled && /^(arrow_back|arrow_forward|chevron_left|chevron_right|navigate_before|navigate_next|keyboard_arrow_left|keyboard_arrow_right|first_page|last_page)$/.test(text) ? 180 : 0
}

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
}

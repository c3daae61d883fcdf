pragma Singleton
import QtQuick

// The Material Icons fonts; icons are drawn by ligature name (see Icon.qml).
QtObject {
    readonly property FontLoader filledFont: FontLoader { source: "qrc:/Zarn/fonts/MaterialIcons-Regular.ttf" }
    readonly property FontLoader outlinedFont: FontLoader { source: "qrc:/Zarn/fonts/MaterialIconsOutlined-Regular.ttf" }
    readonly property string filled: filledFont.status === FontLoader.Ready ? filledFont.font.family : "Material Icons"
    readonly property string outlined: outlinedFont.status === FontLoader.Ready ? outlinedFont.font.family : "Material Icons Outlined"
}

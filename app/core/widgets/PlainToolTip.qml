import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// A tool tip that shows its text as plain text, for words that come from outside (the backend, an
// MCP server): the style's tool tip renders markup, images from any address included. Put it inside
// the item it describes and bind `visible`.
ToolTip {
    id: tip

    contentItem: Text {
        textFormat: Text.PlainText
        text: tip.text
        font: tip.font
        wrapMode: Text.Wrap
        color: tip.Material.foreground
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Zarn.Ui

// A ComboBox whose list entries are plain text. The style's entries draw their text through an icon
// label, which renders markup (images from any address included, and Qt 6.4 crashes on those), and
// entries here often come from the backend or an MCP server. The chosen entry shows in a text field,
// which is always plain.
ComboBox {
    id: control

    delegate: MenuItem {
        id: entry
        required property int index
        required property var model
        required property var modelData

        objectName: "entry_" + index
        width: ListView.view ? ListView.view.width : implicitWidth
        highlighted: control.highlightedIndex === index
        hoverEnabled: control.hoverEnabled
        contentItem: Text {
            textFormat: Text.PlainText
            text: control.textRole ? (Array.isArray(control.model) ? entry.modelData[control.textRole] : entry.model[control.textRole])
                                   : entry.modelData
            color: control.currentIndex === entry.index ? AppTheme.colors.primary : AppTheme.colors.onSurface
            font: entry.font
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
        }
    }
}

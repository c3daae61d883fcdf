import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui

// A menu entry with a Material icon before its words. `icon.name` would look the name up in the
// system's icon theme, which has none of the Material names, and draw nothing.
MenuItem {
    id: item

    property string iconName
    property color tone: AppTheme.colors.onSurface

    contentItem: RowLayout {
        spacing: 12
        Icon {
            objectName: "menuIcon"
            name: item.iconName
            size: 20
            color: item.enabled ? item.tone : AppTheme.alpha(AppTheme.colors.onSurface, 0.38)
        }
        Text {
            objectName: "menuText"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignLeft
            verticalAlignment: Text.AlignVCenter
            textFormat: Text.PlainText
            text: item.text
            elide: Text.ElideRight
            font: item.font
            color: item.enabled ? item.tone : AppTheme.alpha(AppTheme.colors.onSurface, 0.38)
        }
    }
}

import QtQuick
import QtQuick.Controls
import Zarn.Ui

// A tab bar as the Material style draws it, with an underline that reads its sizes null-safely: the
// style's own reads its parent, which goes first when a page with a tab bar is destroyed (a
// TypeError each time in Qt 6.4). The bars here are headers, in the theme's accent colour.
TabBar {
    id: control

    readonly property Component underline: Component {
        Item {
            id: slot
            z: 2
            Rectangle {
                height: 2
                width: slot?.width ?? 0
                y: (slot?.height ?? 0) - height
                color: AppTheme.colors.primary
            }
        }
    }
    Component.onCompleted: (control.contentItem as ListView).highlight = control.underline
}

import QtQuick
import QtQuick.Controls
import Zarn.Ui

// A round 40 by 40 button showing one Material icon (app bar actions and leading controls).
AbstractButton {
    id: button

    property string iconName
    property color iconColor: AppTheme.colors.onSurfaceVariant
    // Set false while something the button opened (a menu) covers the place of its tool tip.
    property bool toolTipAllowed: true

    implicitWidth: 40
    implicitHeight: 40
    padding: 8
    hoverEnabled: true
    Accessible.name: ToolTip.text.length > 0 ? ToolTip.text : iconName
    ToolTip.visible: hovered && toolTipAllowed && ToolTip.text.length > 0
    ToolTip.delay: 600

    contentItem: Icon {
        name: button.iconName
        size: 24
        color: button.enabled ? button.iconColor : AppTheme.alpha(AppTheme.colors.onSurface, 0.38)
    }
    background: Rectangle {
        radius: width / 2
        color: button.pressed ? AppTheme.alpha(button.iconColor, 0.12)
                              : button.hovered ? AppTheme.alpha(button.iconColor, 0.08) : "transparent"
    }
}

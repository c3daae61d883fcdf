import QtQuick
import QtQuick.Controls
import Zarn.Ui
import Zarn.Chat

// A small square action under a bubble: an icon, or a spinner while `loading`; tinted while `highlighted`.
AbstractButton {
    id: button

    property string iconName
    property color iconColor: AppTheme.colors.onSurfaceVariant
    property bool loading: false
    property color spinnerColor: AppTheme.colors.primary
    property bool highlighted: false
    property color highlightColor: AppTheme.colors.primary
    property string tooltip

    implicitWidth: 30
    implicitHeight: 30
    hoverEnabled: true
    Accessible.name: tooltip
    ToolTip.visible: hovered && tooltip.length > 0
    ToolTip.text: tooltip  // own text: the bubble's action names
    ToolTip.delay: 500

    contentItem: Item {
        Icon {
            anchors.centerIn: parent
            visible: !button.loading
            name: button.iconName
            size: 17
            color: button.iconColor
        }
        Spinner {
            objectName: "actionSpinner"
            anchors.centerIn: parent
            visible: button.loading
            size: 14; strokeWidth: 2
            color: button.spinnerColor
        }
    }
    background: Rectangle {
        radius: 8
        color: button.highlighted ? AppTheme.alpha(button.highlightColor, 0.15)
             : button.hovered ? AppTheme.alpha(AppTheme.colors.onSurface, 0.08) : "transparent"
        border.width: button.highlighted ? 1 : 0
        border.color: AppTheme.alpha(button.highlightColor, 0.4)
    }
}

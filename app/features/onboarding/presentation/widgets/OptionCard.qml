import QtQuick
import QtQuick.Controls
import Zarn.Ui

// A selectable card of the wizard (language, theme, provider): the primary container colour and a
// 2-unit primary border when selected, a thin muted border otherwise; changes ease over 200 ms.
AbstractButton {
    id: card

    property bool selected: false

    hoverEnabled: true
    padding: 12
    Accessible.role: Accessible.RadioButton
    Accessible.checked: selected

    background: Rectangle {
        radius: 16
        color: card.selected ? AppTheme.colors.primaryContainer
                             : card.hovered ? AppTheme.colors.surfaceContainerHigh : AppTheme.colors.surfaceContainerLow
        border.width: card.selected ? 2 : 1
        border.color: card.selected ? AppTheme.colors.primary : AppTheme.colors.outlineVariant
        Behavior on color { ColorAnimation { duration: 200; easing.type: Easing.InOutQuad } }
        Behavior on border.width { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }

        // The shadow of the selected card: a soft offset layer, no run-time effect.
        Rectangle {
            z: -1
            anchors.fill: parent
            anchors.topMargin: 4
            anchors.bottomMargin: -4
            radius: parent.radius
            color: AppTheme.alpha(AppTheme.colors.primary, 0.18)
            opacity: card.selected ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
        }
    }
}

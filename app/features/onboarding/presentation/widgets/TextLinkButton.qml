import QtQuick
import QtQuick.Controls
import Zarn.Ui

// A flat text button in the primary colour, with an optional icon before or after its label.
AbstractButton {
    id: button

    property string iconName: ""
    property bool iconAfter: false

    hoverEnabled: true
    padding: 10
    Accessible.role: Accessible.Button
    Accessible.name: text

    contentItem: Row {
        spacing: 6
        layoutDirection: button.iconAfter ? Qt.RightToLeft : Qt.LeftToRight
        Icon {
            name: button.iconName
            size: 18
            color: AppTheme.colors.primary
            visible: button.iconName.length > 0
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            textFormat: Text.PlainText
            text: button.text
            color: button.enabled ? AppTheme.colors.primary : AppTheme.alpha(AppTheme.colors.onSurface, 0.38)
            font.pixelSize: AppTheme.text.labelLarge.pixelSize
            font.weight: 600
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    background: Rectangle {
        radius: 12
        color: button.pressed ? AppTheme.alpha(AppTheme.colors.primary, 0.12)
                              : button.hovered ? AppTheme.alpha(AppTheme.colors.primary, 0.06) : "transparent"
    }
}

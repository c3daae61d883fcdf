import QtQuick
import QtQuick.Controls
import Zarn.Ui

// A text button of a dialog's action row.
AbstractButton {
    id: action

    property color textColor: AppTheme.colors.primary

    padding: 0
    leftPadding: 16
    rightPadding: 16
    implicitHeight: 40
    implicitWidth: implicitContentWidth + leftPadding + rightPadding

    contentItem: Text {
        textFormat: Text.PlainText
        text: action.text
        color: action.textColor
        font.pixelSize: AppTheme.text.labelLarge.pixelSize
        font.weight: AppTheme.text.labelLarge.weight
        font.letterSpacing: AppTheme.text.labelLarge.letterSpacing
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        radius: 20
        color: action.pressed ? AppTheme.alpha(action.textColor, 0.12)
                              : action.hovered ? AppTheme.alpha(action.textColor, 0.08) : "transparent"
    }
}

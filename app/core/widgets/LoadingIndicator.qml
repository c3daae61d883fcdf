import QtQuick
import Zarn.Ui

// A 40 by 40 spinner over a centred message.
Column {
    id: indicator

    property string message

    spacing: 16

    Spinner {
        anchors.horizontalCenter: parent.horizontalCenter
        size: 40
        strokeWidth: 3
        color: AppTheme.colors.primary
    }
    Text {
        textFormat: Text.PlainText
        anchors.horizontalCenter: parent.horizontalCenter
        text: indicator.message
        visible: text.length > 0
        horizontalAlignment: Text.AlignHCenter
        color: AppTheme.colors.onSurface
        font.pixelSize: AppTheme.text.bodyMedium.pixelSize
        font.weight: AppTheme.text.bodyMedium.weight
        font.letterSpacing: AppTheme.text.bodyMedium.letterSpacing
    }
}

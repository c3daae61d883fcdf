import QtQuick
import QtQuick.Controls
import Zarn.Ui

// A flat text button in the primary colour.
Button {
    id: button
    flat: true
    padding: 6
    contentItem: Text {
        textFormat: Text.PlainText
        text: button.text
        color: AppTheme.colors.primary
        font.pixelSize: 14
        font.weight: Font.DemiBold
        horizontalAlignment: Text.AlignHCenter
    }
}

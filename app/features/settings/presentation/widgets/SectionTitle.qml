import QtQuick
import QtQuick.Layouts
import Zarn.Ui

// A section heading in the primary colour, bold.
Text {
    horizontalAlignment: Text.AlignLeft
    textFormat: Text.PlainText
    Layout.fillWidth: true
    Layout.topMargin: 8
    color: AppTheme.colors.primary
    font.pixelSize: 14
    font.weight: Font.Bold
    wrapMode: Text.Wrap
}

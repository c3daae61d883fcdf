import QtQuick
import Zarn.Ui

// A section's small capital heading.
Text {
    horizontalAlignment: Text.AlignLeft
    textFormat: Text.PlainText
    color: AppTheme.colors.onSurfaceVariant
    font.pixelSize: 13
    font.weight: Font.Bold
    font.letterSpacing: 1.2
}

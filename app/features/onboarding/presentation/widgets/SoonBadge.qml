import QtQuick
import Zarn.Ui

// The small "Soon" mark of a provider that takes no key yet.
Rectangle {
    width: label.implicitWidth + 10
    height: label.implicitHeight + 4
    radius: height / 2
    color: AppTheme.colors.tertiaryContainer

    Text {
        id: label
        textFormat: Text.PlainText
        anchors.centerIn: parent
        text: "Soon"
        color: AppTheme.colors.onTertiaryContainer
        font.pixelSize: 10
        font.weight: 700
    }
}

import QtQuick
import Zarn.Ui

// A frosted panel as wide as its section with a dimmed message in the middle.
GlassContainer {
    id: panel

    property string message

    implicitHeight: label.implicitHeight + 48
    radius: 16
    fillOpacity: AppTheme.dark ? 0.12 : 0.55

    Text {
        id: label
        objectName: "emptyStateText"
        anchors.centerIn: parent
        width: parent.width - 48
        horizontalAlignment: Text.AlignHCenter
        textFormat: Text.PlainText
        text: panel.message
        wrapMode: Text.Wrap
        color: AppTheme.colors.onSurfaceVariant
        font.pixelSize: 15
    }
}

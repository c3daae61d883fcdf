import QtQuick
import Zarn.Ui

// A small circular avatar: the image at `source` (http or https only, filtered in C++), the initials
// while there is none or it does not load.
Rectangle {
    id: avatar

    property url source
    property string initials
    property real size: 40

    width: size
    height: size
    radius: size / 2
    color: AppTheme.colors.primaryContainer

    Text {
        textFormat: Text.PlainText
        objectName: "initials"
        anchors.centerIn: parent
        visible: !image.ready
        text: avatar.initials
        color: AppTheme.colors.onPrimaryContainer
        font.pixelSize: Math.round(avatar.size * 0.36)
        font.weight: Font.Medium
    }
    // A rounded Rectangle clips square: the picture is cut round by the item itself.
    CircleImage {
        id: image
        objectName: "avatarImage"
        anchors.fill: parent
        source: avatar.source
        visible: ready
    }
}

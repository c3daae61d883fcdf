import QtQuick
import Zarn.Ui

// A package's picture: its image (http or https only, scaled to cover), else the puzzle piece.
Rectangle {
    id: picture

    property string source
    property real size: 48

    width: size
    height: size
    radius: 8
    clip: true
    color: AppTheme.colors.primaryContainer

    Image {
        id: image
        objectName: "packageImage"
        anchors.fill: parent
        source: picture.source
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        visible: status === Image.Ready
        sourceSize.width: picture.size * 2
        sourceSize.height: picture.size * 2
    }
    Icon {
        objectName: "puzzleIcon"
        anchors.centerIn: parent
        visible: image.status !== Image.Ready
        name: "extension"
        size: picture.size * 0.6
        color: AppTheme.colors.onPrimaryContainer
    }
}

import QtQuick
import QtQuick.Controls

// The root view. Until the router lands it shows one placeholder page.
ApplicationWindow {
    id: root

    property var supportedLocales: ["en", "ar", "fr"]

    title: "ZARN"
    width: 1280
    height: 720
    visible: true

    Page {
        anchors.fill: parent

        Label {
            anchors.centerIn: parent
            text: "ZARN"
            font.pixelSize: 32
        }
    }
}

import QtQuick
import Zarn

// The filled call to action: a blue gradient, white label, a press that shrinks it to 95 %.
BaseButton {
    id: button

    contentColor: "white"
    spinnerColor: "white"

    DecoratedBox {
        objectName: "background"
        anchors.fill: parent
        z: -1
        decoration: AppTheme.createGradientDecoration(12,
            button.interactive ? (button.pressedMark
                ? [{ color: Qt.rgba(0x25 / 255, 0x63 / 255, 0xEB / 255, 0.4), offsetX: 0, offsetY: 2, blurRadius: 8 }]
                : [{ color: Qt.rgba(0x25 / 255, 0x63 / 255, 0xEB / 255, 0.3), offsetX: 0, offsetY: 4, blurRadius: 12 }])
                               : [],
            button.interactive ? ["#2563EB", "#3B82F6"] : ["#E0E0E0", "#BDBDBD"])
    }
}

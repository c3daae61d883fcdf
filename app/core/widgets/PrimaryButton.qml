import QtQuick
import Zarn.Ui

// The filled call to action: a blue gradient, white label, a press that shrinks it to 95 %.
// Disabled (no action, or loading): the grey gradient, no shadow. The change fades over 200 ms.
BaseButton {
    id: button

    readonly property list<boxShadow> enabledShadow: pressedMark
        ? [AppTheme.boxShadow(Qt.rgba(0x25 / 255, 0x63 / 255, 0xEB / 255, 0.4), 0, 2, 8)]
        : [AppTheme.boxShadow(Qt.rgba(0x25 / 255, 0x63 / 255, 0xEB / 255, 0.3), 0, 4, 12)]
    readonly property list<color> enabledColors: ["#2563EB", "#3B82F6"]
    readonly property list<color> disabledColors: ["#E0E0E0", "#BDBDBD"]
    readonly property boxDecoration enabledDecoration: AppTheme.createGradientDecoration(12, enabledShadow, enabledColors)
    readonly property boxDecoration disabledDecoration: AppTheme.createGradientDecoration(12, [], disabledColors)
    // The decoration in force.
    readonly property boxDecoration decoration: interactive ? enabledDecoration : disabledDecoration

    contentColor: "white"
    spinnerColor: "white"

    DecoratedBox {
        anchors.fill: parent
        z: -1
        decoration: button.disabledDecoration
        opacity: button.interactive ? 0 : 1
        Behavior on opacity { NumberAnimation { duration: 200 } }
    }
    DecoratedBox {
        anchors.fill: parent
        z: -1
        decoration: button.enabledDecoration
        opacity: button.interactive ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 200 } }
    }
}

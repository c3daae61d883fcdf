import QtQuick
import QtQuick.Controls
import Zarn.Ui

// What PrimaryButton and SecondaryButton share: interactive while its action is enabled and it is
// not loading; a press scales the whole button to 0.95 over 100 ms and back; a completed tap (or
// Space, Return) emits `activated`; pressing and dragging off ends the press without it.
Item {
    id: button

    required property string label
    // Off: the button shows disabled and ignores taps (which still do not reach what lies under it).
    property bool actionEnabled: true
    signal activated()
    property bool loading: false
    // A Material icon name shown before the label.
    property string icon: ""
    // The button's width; without it (-1) the width of its content.
    property real buttonWidth: -1

    property color contentColor: "white"
    property color spinnerColor: "white"

    readonly property bool interactive: actionEnabled && !loading
    readonly property bool pressedMark: tap.pressed && interactive
    readonly property alias spinnerVisible: spinner.visible

    implicitHeight: 56
    implicitWidth: buttonWidth >= 0 ? buttonWidth : content.implicitWidth + 48
    transformOrigin: Item.Center
    scale: pressedMark ? 0.95 : 1.0

    Behavior on scale {
        NumberAnimation { duration: 100; easing.type: Easing.InOutQuad }
    }

    Accessible.role: Accessible.Button
    Accessible.name: label
    activeFocusOnTab: interactive

    Row {
        id: content
        anchors.centerIn: parent
        spacing: 8
        visible: !button.loading

        Icon {
            name: button.icon
            size: 20
            color: button.contentColor
            visible: button.icon.length > 0
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            textFormat: Text.PlainText
            text: button.label
            color: button.contentColor
            // The label-large style at weight 600.
            font.pixelSize: AppTheme.text.labelLarge.pixelSize
            font.weight: 600
            font.letterSpacing: AppTheme.text.labelLarge.letterSpacing
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    Spinner {
        id: spinner
        anchors.centerIn: parent
        size: 24
        strokeWidth: 2.5
        color: button.spinnerColor
        visible: button.loading
    }

    MouseArea {
        id: tap
        anchors.fill: parent
        // Always takes the pointer, so a tap on a disabled button never reaches what lies under it.
        hoverEnabled: false
        cursorShape: button.interactive ? Qt.PointingHandCursor : Qt.ArrowCursor
        // A release outside the button is no tap.
        onClicked: if (button.interactive) button.activated()
    }

    Keys.onSpacePressed: if (interactive) activated()
    Keys.onReturnPressed: if (interactive) activated()
}

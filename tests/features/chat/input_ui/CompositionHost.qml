import QtQuick
import QtQuick.Window
import Zarn

// A window holding only the message input, for driving it with real input-method events.
Window {
    width: 800
    height: 240
    visible: true

    property alias input: input
    property int sends: 0
    property string lastSent: ""

    ModernChatInput {
        id: input
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        onSend: (text) => { sends += 1; lastSent = text; }
    }
}

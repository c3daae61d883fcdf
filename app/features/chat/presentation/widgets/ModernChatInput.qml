import QtQuick
import QtQuick.Controls
import Zarn

// The message input at the foot of the chat: a text field and a send (or stop) button. Enter or
// Ctrl+Enter sends by `sendKeyMode`; the other key combination starts a new line.
Rectangle {
    id: input

    property bool isStreaming: false
    property string hintText
    // "enterToSend" or "ctrlEnterToSend".
    property string sendKeyMode: "enterToSend"
    property bool autofocus: false
    property var voiceInput: null

    signal send(string text)
    signal voiceInputRequested()
    signal stopRequested()

    readonly property alias textField: field

    function submit() {
        const text = field.text.trim();
        if (text.length === 0 || input.isStreaming)
            return;
        field.clear();
        input.send(text);
    }

    function handleReturn(event) {
        const ctrl = (event.modifiers & (Qt.ControlModifier | Qt.MetaModifier)) !== 0;
        const shift = (event.modifiers & Qt.ShiftModifier) !== 0;
        const sends = input.sendKeyMode === "ctrlEnterToSend" ? ctrl : (!ctrl && !shift);
        if (sends && !field.inputMethodComposing) {
            input.submit();
            event.accepted = true;
        } else {
            event.accepted = false;
        }
    }

    implicitHeight: Math.min(200, field.implicitHeight) + 24
    color: AppTheme.alpha(AppTheme.colors.surfaceContainerHigh, 0.9)

    Component.onCompleted: if (autofocus) field.forceActiveFocus()

    ScrollView {
        anchors.left: parent.left
        anchors.right: micButton.left
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 16
        height: Math.min(200, field.implicitHeight)

        TextArea {
            id: field
            objectName: "messageField"
            placeholderText: input.hintText
            wrapMode: TextEdit.Wrap
            color: AppTheme.colors.onSurface
            background: null
            Keys.onReturnPressed: event => input.handleReturn(event)
            Keys.onEnterPressed: event => input.handleReturn(event)
        }
    }

    IconButton {
        id: micButton
        objectName: "voiceButton"
        anchors.right: sendButton.left
        anchors.verticalCenter: parent.verticalCenter
        iconName: input.voiceInput && input.voiceInput.isRecording ? "stop" : "mic"
        onClicked: input.voiceInputRequested()
    }
    IconButton {
        id: sendButton
        objectName: "sendButton"
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        iconName: input.isStreaming ? "stop_circle" : "send"
        iconColor: AppTheme.colors.primary
        onClicked: input.isStreaming ? input.stopRequested() : input.submit()
    }
}

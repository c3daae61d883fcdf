import QtQuick
import QtQuick.Controls
import Zarn
import Zarn.TestFakes

// The chat screen over a scripted conversation (a fake chat state entry), for the screenshot test:
// a question, a tool call, the answer and its summary; debug mode with the panel open.
ApplicationWindow {
    id: window
    width: 1100
    height: 900
    visible: true
    color: AppTheme.colors.surface
    LayoutMirroring.enabled: AppLocalizations.rightToLeft
    LayoutMirroring.childrenInherit: true

    FakeChat { id: chat }
    FakeSendKeyMode { id: sendKey; mode: SendKeyModeHolder.CtrlEnterToSend }
    ReadOutHolder { id: readOut }

    ChatScreen {
        id: screen
        objectName: "chatScreen"
        anchors.fill: parent
        chat: chat
        debugMode: false
        sendKeyModeEntry: sendKey
        readOut: readOut
        voiceInput: null
    }

    function showEmpty() {
        screen.debugMode = false;
        chat.currentConversationId = "";
        chat.messages.setMessagesFromVariant([]);
    }

    function fill() {
        const now = new Date();
        const ago = minutes => new Date(now.getTime() - minutes * 60000);
        chat.currentConversationId = "conv_1734180000000";
        chat.messages.setMessagesFromVariant([
            { id: "u1", role: "user", content: "Please echo \"hello from the chat screen\" and tell me what came back.", timestamp: ago(3) },
            { id: "a1", role: "assistant", content: "", timestamp: ago(3), toolCalls: [
                { name: "echo", arguments: { message: "hello from the chat screen" }, result: "Echo: hello from the chat screen", isExecuting: false }
            ] },
            { id: "a2", role: "assistant", timestamp: ago(2), content:
                "The **echo** tool answered:\n\n> Echo: hello from the chat screen\n\nSo the message came back unchanged." },
            { id: "s1", role: "summary", timestamp: ago(2), content: "The assistant called the echo tool, which returned the message unchanged." },
            { id: "u2", role: "user", content: "   ", timestamp: ago(1) },
        ]);
        screen.debugMode = true;
    }

    function closeSendKeyMenu() {
        if (screen.sendKeyMenu)
            screen.sendKeyMenu.close();
    }

    function expandDebugPanel() {
        const stack = [screen];
        while (stack.length > 0) {
            const item = stack.pop();
            if (item.objectName === "debugPanel") {
                item.expanded = true;
                return;
            }
            for (let i = 0; i < item.children.length; ++i)
                stack.push(item.children[i]);
        }
    }
}

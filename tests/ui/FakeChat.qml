import QtQuick
import Zarn

// The chat state entry's contract ("ChatProvider") over a MessageListModel, recording every call.
QtObject {
    id: fake

    property MessageListModel messages: MessageListModel {}
    property bool isStreaming: false
    property string error: ""
    readonly property bool hasError: error.length > 0
    property bool isGeneratingSummary: false
    property string summaryGeneratingForMessageId: ""
    property string currentConversationId: ""
    readonly property bool hasConversationId: currentConversationId.length > 0
    readonly property int messageCount: messages.count
    property int providerIndex: 0

    // Every call in order: "send:<text>", "stop", "clear", "delete", "testToolCall".
    // A delete ends a streaming reply itself, as the real holder does.
    property var calls: []
    property var sent: []

    signal conversationDeleted()

    function record(call) { calls = calls.concat([call]); }
    function send(text) {
        record("send:" + text);
        sent = sent.concat([text]);
    }
    function stop() { record("stop"); isStreaming = false; }
    function clear() { record("clear"); messages.setMessagesFromVariant([]); }
    function requestDeleteConversation() {
        record("delete");
        messages.setMessagesFromVariant([]);
        currentConversationId = "";
        isStreaming = false;
        conversationDeleted();
    }
    function startTestToolCall() { record("testToolCall"); }

    function fill(count) {
        const rows = [];
        for (let i = 0; i < count; ++i)
            rows.push({ id: "m" + i, role: i % 2 === 0 ? "user" : "assistant", content: "Message " + i });
        messages.setMessagesFromVariant(rows);
    }
}

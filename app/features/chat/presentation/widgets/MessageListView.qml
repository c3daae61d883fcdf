import QtQuick
import QtQuick.Controls
import Zarn.Ui
import Zarn.Chat

// The conversation: one bubble per message of a MessageListModel (summaries as summary bubbles) and
// the summary placeholder at the end while one is generated. The model changes rows in place, so a
// streamed reply grows one bubble; the view follows the end while the user stays there. Each message
// plays its entrance once, also when its bubble is recreated after scrolling away.
ListView {
    id: view

    property var readOut: GeminiTtsProvider
    property bool debugMode: DebugModeProvider.state
    // The summary placeholder row at the end; the chat screen binds it to the chat state.
    property bool isGeneratingSummary: !!model && model.isGeneratingSummary === true
    signal snackBarRequested(string text, bool isError, int durationMs)

    // Ids of the messages whose entrance has started.
    property var enteredIds: ({})
    property bool followEnd: true
    // Rows present when the view first showed messages; rows after them arrived while it was shown.
    property int initialCount: -1

    // The entrance stagger of a row whose bubble is being created. The stagger counts from the first
    // row on screen, and a message that arrives while the view is shown enters at once: counted from
    // the conversation's start, the reply at row 200 of a long conversation would stay invisible for
    // 10 s.
    function entranceIndex(row) {
        if (initialCount >= 0 && row >= initialCount)
            return 0;
        const first = indexAt(width / 2, contentY + topMargin + 1);
        return first < 0 ? 0 : Math.max(0, row - first);
    }

    clip: true
    spacing: 4
    topMargin: 12
    bottomMargin: 12
    boundsBehavior: Flickable.StopAtBounds
    cacheBuffer: 800
    ScrollBar.vertical: ScrollBar {}

    // A move by the user stops the following at once: a row that grows or shrinks meanwhile (a hover
    // row, a streamed piece) must not pull the view back to the end under the user's hand.
    onMovementStarted: followEnd = false
    onMovementEnded: followEnd = atYEnd
    function followToEnd() {
        if (followEnd && !moving)
            positionViewAtEnd();
    }
    onContentHeightChanged: if (followEnd) Qt.callLater(view.followToEnd)
    onCountChanged: {
        if (initialCount < 0 && count > 0)
            initialCount = count;
        if (followEnd)
            Qt.callLater(view.followToEnd);
    }

    function showSnackBar(text, isError, durationMs) {
        snackBar.show(text, isError, durationMs);
        snackBarRequested(text, isError, durationMs);
    }

    delegate: Item {
        id: row
        required property int index
        required property string messageId
        required property string role
        required property string content
        required property var timestamp
        required property string error
        required property bool hasError
        required property bool isStreaming
        required property var toolCalls

        readonly property Item bubble: loader.item
        width: ListView.view.width
        height: loader.item ? loader.item.implicitHeight : 0

        Loader {
            id: loader
            width: parent.width
            sourceComponent: row.role === "summary" ? summaryComponent : messageComponent
        }

        Component {
            id: messageComponent
            ModernMessageBubble {
                objectName: "messageBubble"
                messageId: row.messageId
                role: row.role
                content: row.content
                timestamp: row.timestamp
                error: row.error
                hasError: row.hasError
                isStreaming: row.isStreaming
                toolCalls: row.toolCalls
                index: view.entranceIndex(row.index)
                readOut: view.readOut
                debugMode: view.debugMode
                maximumWidth: view.width * 0.8
                skipEntrance: view.enteredIds[row.messageId] === true
                onEntranceStarted: view.enteredIds[row.messageId] = true
                onSnackBarRequested: (text, isError, durationMs) => view.showSnackBar(text, isError, durationMs)
            }
        }
        Component {
            id: summaryComponent
            SummaryMessageBubble {
                objectName: "summaryBubble"
                messageId: row.messageId
                content: row.content
                timestamp: row.timestamp
                readOut: view.readOut
                maximumWidth: view.width * 0.85
                skipEntrance: view.enteredIds[row.messageId] === true
                Component.onCompleted: view.enteredIds[row.messageId] = true
                onSnackBarRequested: (text, isError, durationMs) => view.showSnackBar(text, isError, durationMs)
            }
        }
    }

    footer: Item {
        width: ListView.view.width
        height: summaryLoader.item ? summaryLoader.item.implicitHeight : 0
        Loader {
            id: summaryLoader
            objectName: "summaryLoading"
            width: parent.width
            active: view.isGeneratingSummary
            sourceComponent: SummaryLoadingBubble { maximumWidth: view.width * 0.85 }
        }
    }

    // The floating message bar of the conversation.
    SnackBar {
        id: snackBar
        objectName: "snackBar"
        parent: view
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
    }
}

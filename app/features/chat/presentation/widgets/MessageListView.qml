pragma ComponentBehavior: Bound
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

    property ReadOutHolder readOut: GeminiTtsProvider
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
    function entranceIndex(row: int): int {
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
    function followToEnd(): void {
        if (followEnd && !moving)
            positionViewAtEnd();
    }
    // Follows the end once the frame is laid out (changes in one pass move the view once).
    Timer { id: endLater; interval: 0; onTriggered: view.followToEnd() }
    onContentHeightChanged: if (followEnd) endLater.restart()
    onCountChanged: {
        if (initialCount < 0 && count > 0)
            initialCount = count;
        if (followEnd)
            endLater.restart();
    }

    function showSnackBar(text: string, isError: bool, durationMs: int): void {
        snackBar.show(text, isError, durationMs);
        snackBarRequested(text, isError, durationMs);
    }

    // The rows (MessageRow.qml: the bubbles and the Markdown view) are loaded when the view first
    // shows, by file: a start's conversation is empty, and the page is shown without those types.
    property Component rowComponent: null
    function loadRows(): void {
        if (visible && !rowComponent)
            rowComponent = Qt.createComponent("MessageRow.qml");
    }
    onVisibleChanged: loadRows()
    Component.onCompleted: loadRows()
    delegate: rowComponent

    // The summary placeholder (a footer of its own file: a footer component of this bound file would
    // not be instantiated by Qt 6.4's ListView).
    footer: Qt.createComponent("MessageListFooter.qml")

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

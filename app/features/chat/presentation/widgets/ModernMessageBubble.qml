pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui
import Zarn.Chat

// One message of the conversation: a tinted bubble on the right for the user, a frosted-glass one on
// the left with Markdown for the assistant, a dimmed strip for a tool message. The entrance runs
// once per bubble (and, inside a MessageListView, once per message); new content while a reply
// streams only updates the text.
Item {
    id: bubble

    // The message shown. A MessageListView hands in its row's entry, which its model updates in
    // place: the text goes from there to the Markdown in C++, and only the bindings that read it
    // run again when a piece streams in.
    property MessageEntry message
    // Never null: no message (or one already destroyed) shows as an empty one.
    readonly property MessageEntry shown: message ? message : noMessage
    readonly property string messageId: shown.messageId
    readonly property string role: shown.role
    readonly property date timestamp: shown.timestamp
    readonly property bool hasError: shown.hasError
    readonly property bool isStreaming: shown.isStreaming
    // The stagger position of the entrance (the message's row in the conversation); read once, when
    // the bubble is created.
    property int index: 0
    property int entranceIndex: 0
    // The read-out holder and debug mode (the singletons; the list view hands in its own).
    property ReadOutHolder readOut: GeminiTtsProvider
    property bool debugMode: DebugModeProvider.state
    property real maximumWidth: (Window.window ? Window.window.width : width) * 0.8
    // Set by the list view when this message has already entered once.
    property bool skipEntrance: false
    signal snackBarRequested(string text, bool isError, int durationMs)
    signal entranceStarted()

    readonly property bool isUser: role === "user"
    // Changes only when the text starts or stops being empty, not with every streamed piece.
    readonly property bool hasContent: shown.hasContent
    readonly property bool showsMarkdown: !isUser && hasContent
    readonly property bool showToolCalls: debugMode && shown.toolCallModel.count > 0
    readonly property string presentation: ChatViewHelpers.presentation(hasContent, role === "tool", showToolCalls, hasError, isStreaming)
    readonly property bool isCurrentReadOut: !!readOut && readOut.currentMessageId === messageId && messageId.length > 0
    // The read-out state as this message sees it: idle unless it is the current read-out.
    readonly property int readOutState: isCurrentReadOut ? readOut.state : ReadOutHolder.Idle
    readonly property bool readOutLoading: readOutState === ReadOutHolder.Loading
    readonly property bool readOutPlaying: readOutState === ReadOutHolder.Playing
    readonly property bool readOutFailed: readOutState === ReadOutHolder.Error
    property bool hovered: hover.hovered
    property int entranceRuns: 0
    // A long user message is shown whole once the user asked for it.
    property bool showWholeMessage: false

    MessageEntry { id: noMessage }

    // Entrance values.
    property real slide: 0.5
    property real fade: 0

    implicitHeight: presentation === "hidden" ? 0 : presentation === "toolStrip" ? strip.implicitHeight + 8 : content_.implicitHeight + 10
    visible: presentation !== "hidden"

    Timer {
        id: delay
        interval: ChatViewHelpers.entranceDelayMs(bubble.entranceIndex)
        onTriggered: if (bubble.visible !== undefined) entrance.start()
    }
    ParallelAnimation {
        id: entrance
        onStarted: { bubble.entranceRuns += 1; bubble.entranceStarted() }
        NumberAnimation { target: bubble; property: "slide"; from: 0.5; to: 1; duration: ChatViewHelpers.entranceDurationMs(bubble.entranceIndex); easing.type: Easing.OutCubic }
        NumberAnimation { target: bubble; property: "fade"; from: 0; to: 1; duration: ChatViewHelpers.entranceDurationMs(bubble.entranceIndex); easing.type: Easing.OutQuad }
    }
    Component.onCompleted: {
        entranceIndex = index;
        if (skipEntrance) {
            slide = 1;
            fade = 1;
        } else if (entranceIndex <= 0) {
            entrance.start();
        } else {
            delay.start();
        }
    }

    // Read-out taps.
    function readAloud() {
        const current = bubble.isCurrentReadOut;
        ChatViewHelpers.log("info", "🔊 TTS BUTTON CLICKED - Message ID: " + messageId);
        ChatViewHelpers.log("info", "TTS BUTTON: isCurrentlyPlaying: " + current + ", state: " + readOut.stateLogText());
        if (current && readOut.state === ReadOutHolder.Playing) {
            ChatViewHelpers.log("info", "TTS BUTTON: Stopping playback");
            readOut.stop();
        } else {
            ChatViewHelpers.log("info", "TTS BUTTON: Starting new TTS generation - Text: \"" + ChatViewHelpers.logPreview(shown.content) + "...\"");
            readOut.speak(shown.content, messageId);
        }
        ChatViewHelpers.log("debug", "TTS BUTTON: onTap handler completed");
    }
    function smartRead() {
        const current = bubble.isCurrentReadOut;
        ChatViewHelpers.log("info", "✨ SMART READ BUTTON CLICKED - Message ID: " + messageId);
        ChatViewHelpers.log("info", "SMART READ: isCurrentlyPlaying: " + current + ", state: " + readOut.stateLogText());
        if (current && readOut.state === ReadOutHolder.Playing) {
            ChatViewHelpers.log("info", "SMART READ: Stopping playback");
            readOut.stop();
        } else {
            if (readOut.state === ReadOutHolder.Error) {
                ChatViewHelpers.log("debug", "SMART READ: Clearing error state before retry...");
                readOut.stop();
            }
            ChatViewHelpers.log("info", "SMART READ: Starting Smart Read - Text: \"" + ChatViewHelpers.logPreview(shown.content) + "...\"");
            readOut.smartRead(shown.content, messageId);
            ChatViewHelpers.log("info", "SMART READ: ✅ Smart Read completed successfully");
        }
        ChatViewHelpers.log("debug", "SMART READ: onTap handler completed");
    }
    function copyMessage() {
        ChatViewHelpers.copyText(shown.content);
        snackBarRequested("Message copied to clipboard", false, 2000);
    }

    // Tool message: one dimmed line.
    RowLayout {
        id: strip
        objectName: "toolStrip"
        visible: bubble.presentation === "toolStrip"
        width: parent.width
        y: 4
        opacity: 0.6
        spacing: 8
        Icon { name: "terminal"; size: 16; color: AppTheme.colors.onSurfaceVariant; Layout.leftMargin: 16 }
        Text {
            textFormat: Text.PlainText
            // Only a tool strip lays out its text: a reply's hidden strip would elide the whole
            // reply again on every streamed piece.
            text: bubble.presentation === "toolStrip" ? bubble.shown.content : ""
            font.family: "monospace"
            font.pixelSize: 12
            color: AppTheme.colors.onSurfaceVariant
            elide: Text.ElideRight
            maximumLineCount: 1
            horizontalAlignment: Text.AlignLeft
            Layout.fillWidth: true
            Layout.rightMargin: 16
        }
    }

    Column {
        id: content_
        objectName: "bubbleColumn"
        visible: bubble.presentation === "bubble"
        y: 5
        anchors.left: bubble.isUser ? undefined : parent.left
        anchors.right: bubble.isUser ? parent.right : undefined
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 4
        width: body.width
        opacity: bubble.fade
        transform: [
            Scale { origin.x: body.width / 2; origin.y: body.height / 2; xScale: bubble.slide; yScale: bubble.slide },
            Translate { x: (bubble.isUser ? 0.3 : -0.3) * (1 - bubble.slide) * body.width * (bubble.LayoutMirroring.enabled ? -1 : 1) }
        ]

        HoverHandler { id: hover }

        Item {
            id: body
            objectName: "bubbleBody"
            readonly property real padding: 14
            readonly property real available: Math.max(100, bubble.maximumWidth) - 2 * padding
            width: Math.max(100, Math.min(bubble.maximumWidth, inner.implicitWidth + 2 * padding))
            height: inner.implicitHeight + 2 * padding
            anchors.right: bubble.isUser ? parent.right : undefined

            // User: tinted in the primary colour, small corner bottom-right.
            Rectangle {
                anchors.fill: parent
                visible: bubble.isUser
                radius: 18
                color: AppTheme.colors.primary
                Rectangle {
                    width: 18; height: 18; radius: 4
                    anchors.bottom: parent.bottom
                    anchors.right: parent.right
                    color: parent.color
                }
            }
            // Others: frosted glass.
            GlassContainer {
                anchors.fill: parent
                visible: !bubble.isUser
                radius: 18
                fillOpacity: AppTheme.dark ? 0.35 : 0.75
                borderColor: AppTheme.alpha(AppTheme.colors.outline, 0.25)
                borderWidth: 1
                shadows: [AppTheme.boxShadow(AppTheme.alpha("black", AppTheme.dark ? 0.25 : 0.06), 0, 2, 8)]
            }

            ColumnLayout {
                id: inner
                x: body.padding
                y: body.padding
                width: body.width - 2 * body.padding
                spacing: 10

                // Error box.
                Rectangle {
                    objectName: "errorBox"
                    visible: bubble.hasError
                    Layout.fillWidth: true
                    Layout.preferredWidth: errorRow.implicitWidth + 20
                    Layout.maximumWidth: body.available
                    implicitHeight: errorRow.implicitHeight + 16
                    radius: 10
                    color: AppTheme.colors.errorContainer
                    RowLayout {
                        id: errorRow
                        x: 10; y: 8
                        width: parent.width - 20
                        spacing: 8
                        Icon { name: "error_outline"; size: 18; color: AppTheme.colors.onErrorContainer; Layout.alignment: Qt.AlignTop }
                        Text { textFormat: Text.PlainText; text: "Error"; font.weight: Font.DemiBold; color: AppTheme.colors.onErrorContainer; Layout.alignment: Qt.AlignTop }
                        TextEdit {
                            objectName: "errorText"
                            horizontalAlignment: TextEdit.AlignLeft
                            text: bubble.shown.error
                            textFormat: TextEdit.PlainText
                            readOnly: true; selectByMouse: true
                            wrapMode: TextEdit.Wrap
                            color: AppTheme.colors.onErrorContainer
                            Layout.fillWidth: true
                        }
                    }
                }

                // User text: plain and selectable. A very long message (a pasted log) shows its start
                // until the user asks for the rest; the copy action always copies all of it.
                TextEdit {
                    id: userText
                    objectName: "userText"
                    // The person's own words keep their script's direction, whatever the layout's.
                    readonly property bool ownTextDirection: true
                    readonly property bool cut: bubble.isUser && !bubble.showWholeMessage && ChatViewHelpers.isLongMessage(bubble.shown.content)
                    // A text too long for one line at even the narrowest letters takes all the room
                    // without being measured: measuring lays the whole text out once more, unwrapped.
                    readonly property bool surelyWide: text.length * font.pixelSize * 0.25 > body.available
                    visible: bubble.isUser && bubble.hasContent
                    Layout.fillWidth: true
                    Layout.preferredWidth: surelyWide ? body.available : Math.min(Math.ceil(userTextWidth.implicitWidth) + 1, body.available)
                    text: !bubble.isUser ? "" : cut ? ChatViewHelpers.longMessageStart(bubble.shown.content) : bubble.shown.content
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.PlainText
                    color: AppTheme.colors.onPrimary
                    selectionColor: AppTheme.alpha(AppTheme.colors.onPrimary, 0.35)
                    font.pixelSize: AppTheme.text.bodyLarge.pixelSize
                }

                // The user's text on one line: a wrapped TextEdit reports its wrapped width, so a
                // bubble first laid out narrow (a list's first row, before the list has its width)
                // would keep a short question wrapped once there is room.
                Text {
                    id: userTextWidth
                    visible: false
                    text: userText.visible && !userText.surelyWide ? userText.text : ""
                    textFormat: Text.PlainText
                    font: userText.font
                }

                Text {
                    objectName: "showWholeMessage"
                    horizontalAlignment: Text.AlignLeft
                    visible: userText.cut
                    textFormat: Text.PlainText
                    text: userText.cut ? "Show the whole message (" + bubble.shown.content.length + " characters)" : ""
                    color: AppTheme.colors.onPrimary
                    font.underline: true
                    font.pixelSize: AppTheme.text.bodyMedium.pixelSize
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    TapHandler { onTapped: bubble.showWholeMessage = true }
                    HoverHandler { cursorShape: Qt.PointingHandCursor }
                }

                // Assistant text: Markdown (made only while there is some; a repeater, since Qt 6.4's
                // Loader cannot make a component of this bound file).
                Repeater {
                    id: markdownLoader
                    model: bubble.showsMarkdown ? 1 : 0
                    CustomMarkdownWidget {
                        objectName: "markdown"
                        Layout.fillWidth: true
                        Layout.preferredWidth: implicitWidth
                        Layout.preferredHeight: implicitHeight
                        text: bubble.shown.content
                        selectable: true
                        maximumWidth: body.available
                        onSnackBarRequested: (text, isError, durationMs) => bubble.snackBarRequested(text, isError, durationMs)
                    }
                }

                // Tool cards, kept in place (and expanded) while newer versions of the calls arrive.
                Repeater {
                    id: cards
                    model: bubble.shown.toolCallModel
                    ToolCallWidget {
                        required property toolCallRow call
                        objectName: "toolCard"
                        Layout.fillWidth: true
                        Layout.preferredWidth: Math.min(body.available, 420)
                        visible: bubble.showToolCalls
                        toolCall: call
                        onSnackBarRequested: (text, isError, durationMs) => bubble.snackBarRequested(text, isError, durationMs)
                    }
                }

                // Typing indicator. The spinner turns only until the first text arrives: after that the
                // growing text shows the progress, and a turning spinner would redraw every frame.
                RowLayout {
                    objectName: "typingIndicator"
                    visible: bubble.isStreaming
                    spacing: 8
                    Spinner {
                        objectName: "typingSpinner"
                        visible: !bubble.hasContent
                        size: 14
                        strokeWidth: 2
                        color: AppTheme.colors.primary
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: "Typing..."
                        font.italic: true
                        font.pixelSize: 13
                        color: AppTheme.colors.onSurfaceVariant
                    }
                }
            }
        }

        // Actions, then the time, on the sender's side; shown while hovered.
        Item {
            id: actionsArea
            width: body.width
            height: actions.implicitHeight * actions.shown
            clip: true
            Row {
                id: actions
                objectName: "actionRow"
                property real shown: bubble.hovered ? 1 : 0
                Behavior on shown { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
                opacity: shown
                visible: shown > 0
                anchors.right: bubble.isUser ? parent.right : undefined
                spacing: 2

                BubbleActionButton {
                    objectName: "copyAction"
                    iconName: "content_copy"
                    tooltip: "Copy message"
                    onClicked: bubble.copyMessage()
                }
                BubbleActionButton {
                    id: readAloudButton
                    objectName: "readAloudAction"
                    // ChatViewHelpers.offersReadOut, without a copy of the text.
                    visible: !bubble.isUser && bubble.hasContent
                    highlighted: bubble.isCurrentReadOut
                    loading: bubble.readOutLoading
                    iconName: bubble.readOutPlaying ? "stop_circle_outlined"
                            : bubble.readOutFailed ? "error_outline" : "volume_up_outlined"
                    iconColor: bubble.readOutPlaying ? AppTheme.colors.primary
                             : bubble.readOutFailed ? AppTheme.colors.error : AppTheme.colors.onSurfaceVariant
                    tooltip: bubble.readOutLoading ? "Generating audio..."
                           : bubble.readOutPlaying ? "Stop reading"
                           : bubble.readOutFailed ? "TTS Error" : "Read aloud (Gemini TTS)"
                    onClicked: bubble.readAloud()
                }
                BubbleActionButton {
                    objectName: "smartReadAction"
                    visible: readAloudButton.visible
                    highlighted: bubble.isCurrentReadOut
                    highlightColor: AppTheme.colors.secondary
                    spinnerColor: AppTheme.colors.secondary
                    loading: bubble.readOutLoading
                    iconName: bubble.readOutPlaying ? "stop_circle_outlined"
                            : bubble.readOutFailed ? "error_outline" : "auto_awesome_outlined"
                    iconColor: bubble.readOutPlaying ? AppTheme.colors.secondary
                             : bubble.readOutFailed ? AppTheme.colors.error : AppTheme.colors.onSurfaceVariant
                    tooltip: bubble.readOutLoading ? "Generating smart summary..."
                           : bubble.readOutPlaying ? "Stop smart read"
                           : bubble.readOutFailed ? "Smart Read Error" : "Smart Read (AI Summary)"
                    onClicked: bubble.smartRead()
                }
                BubbleActionButton {
                    objectName: "moreAction"
                    iconName: "more_horiz"
                    tooltip: "More actions"
                }
            }
        }
        Text {
            textFormat: Text.PlainText
            objectName: "timeText"
            visible: bubble.hovered
            anchors.right: bubble.isUser ? parent.right : undefined
            text: bubble.hovered ? ChatViewHelpers.messageTime(bubble.timestamp) : ""
            font.pixelSize: 11
            color: AppTheme.colors.onSurfaceVariant
            leftPadding: 6; rightPadding: 6
        }
    }
}

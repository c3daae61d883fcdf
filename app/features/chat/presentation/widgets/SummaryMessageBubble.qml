pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui
import Zarn.Chat

// A summary of an assistant reply: a collapsible card headed "AI Summary" with the text as Markdown
// and, while hovered or being read, read-aloud and copy actions and the relative time.
Item {
    id: bubble

    property string messageId
    property string content
    property date timestamp: new Date()
    property ReadOutHolder readOut: GeminiTtsProvider
    property real maximumWidth: (Window.window ? Window.window.width : width) * 0.85
    property bool expanded: true
    property bool skipEntrance: false
    signal snackBarRequested(string text, bool isError, int durationMs)

    readonly property bool hovered: hover.hovered
    readonly property bool isCurrentReadOut: !!readOut && readOut.currentMessageId === messageId && messageId.length > 0
    readonly property int readOutState: isCurrentReadOut ? readOut.state : -1
    readonly property bool readOutLoading: readOutState === ReadOutHolder.Loading
    readonly property bool readOutPlaying: readOutState === ReadOutHolder.Playing
    readonly property bool readOutFailed: readOutState === ReadOutHolder.Error
    readonly property bool actionsShown: expanded && (hovered || isCurrentReadOut)

    property real slide: 0
    property real fade: 0
    property int entranceRuns: 0

    implicitHeight: card.height + 10
    ParallelAnimation {
        id: entrance
        onStarted: bubble.entranceRuns += 1
        NumberAnimation { target: bubble; property: "slide"; from: 0; to: 1; duration: 300; easing.type: Easing.OutCubic }
        NumberAnimation { target: bubble; property: "fade"; from: 0; to: 1; duration: 300; easing.type: Easing.OutQuad }
    }
    Component.onCompleted: {
        if (skipEntrance) { slide = 1; fade = 1 } else entrance.start()
    }

    function readAloud() {
        const current = bubble.isCurrentReadOut;
        ChatViewHelpers.log("info", "🔊 SUMMARY TTS BUTTON CLICKED - Message ID: " + messageId);
        ChatViewHelpers.log("info", "TTS Action: isCurrentlyPlaying=" + current + ", state=" + readOut.stateLogText());
        if (current && readOut.state === ReadOutHolder.Playing) {
            ChatViewHelpers.log("info", "TTS Action: Stopping playback");
            readOut.stop();
        } else {
            ChatViewHelpers.log("info", "TTS Action: Starting speak");
            readOut.speak(content, messageId);
        }
    }

    Rectangle {
        id: card
        objectName: "summaryCard"
        x: LayoutMirroring.enabled ? bubble.width - width - 16 : 16
        y: 5 + 20 * (1 - bubble.slide)
        opacity: bubble.fade
        width: Math.min(bubble.maximumWidth, Math.max(280, column.implicitWidth + 32))
        height: column.implicitHeight + 24
        radius: 16
        color: AppTheme.alpha(AppTheme.colors.surfaceVariant, AppTheme.dark ? 0.55 : 0.7)
        border.width: 1
        border.color: AppTheme.alpha(AppTheme.colors.primary, bubble.hovered ? 0.35 : 0.15)
        Behavior on border.color { ColorAnimation { duration: 200 } }

        // The soft primary shadow while hovered.
        DecoratedBox {
            anchors.fill: parent
            z: -1
            opacity: bubble.hovered ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 200 } }
            decoration: AppTheme.boxDecoration(16, "transparent", "transparent", 0,
                                               [AppTheme.boxShadow(AppTheme.alpha(AppTheme.colors.primary, 0.18), 0, 4, 16)], [])
        }

        HoverHandler { id: hover }

        ColumnLayout {
            id: column
            x: 16
            y: 12
            width: card.width - 32
            spacing: 8

            RowLayout {
                spacing: 8
                Layout.fillWidth: true
                Icon { name: "auto_awesome"; size: 18; color: AppTheme.colors.primary }
                Text {
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                    objectName: "summaryTitle"
                    text: AppLocalizations.current.aiSummary
                    color: AppTheme.colors.primary
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    Layout.fillWidth: true
                }
                IconButton {
                    objectName: "expandToggle"
                    implicitWidth: 28; implicitHeight: 28; padding: 4
                    iconName: "expand_less"
                    iconColor: AppTheme.colors.primary
                    rotation: bubble.expanded ? 0 : 180
                    Behavior on rotation { NumberAnimation { duration: 200 } }
                    onClicked: bubble.expanded = !bubble.expanded
                }
            }

            // Made only while expanded (a repeater, since Qt 6.4's Loader cannot make a component of
            // this bound file).
            Repeater {
                model: bubble.expanded ? 1 : 0
                CustomMarkdownWidget {
                    objectName: "summaryText"
                    Layout.fillWidth: true
                    Layout.preferredWidth: implicitWidth
                    Layout.preferredHeight: implicitHeight
                    text: bubble.content
                    selectable: true
                    textColor: AppTheme.colors.onSurfaceVariant
                    maximumWidth: bubble.maximumWidth - 32
                    onSnackBarRequested: (text, isError, durationMs) => bubble.snackBarRequested(text, isError, durationMs)
                }
            }

            RowLayout {
                objectName: "summaryActions"
                visible: bubble.actionsShown
                Layout.fillWidth: true
                spacing: 2
                BubbleActionButton {
                    objectName: "summaryReadAloud"
                    highlighted: bubble.isCurrentReadOut
                    iconName: bubble.readOutLoading ? "hourglass_empty"
                            : bubble.readOutPlaying ? "stop_circle_outlined"
                            : bubble.readOutFailed ? "error_outline" : "volume_up_outlined"
                    iconColor: bubble.isCurrentReadOut ? (bubble.readOutFailed ? AppTheme.colors.error : AppTheme.colors.primary)
                                                       : AppTheme.colors.onSurfaceVariant
                    tooltip: !bubble.isCurrentReadOut ? "Read summary aloud"
                           : bubble.readOutLoading ? "Loading..."
                           : bubble.readOutPlaying ? "Stop reading"
                           : bubble.readOutFailed ? "TTS Error" : "Read summary"
                    onClicked: bubble.readAloud()
                }
                BubbleActionButton {
                    objectName: "summaryCopy"
                    iconName: "content_copy_outlined"
                    tooltip: "Copy summary"
                    onClicked: {
                        ChatViewHelpers.copyText(bubble.content);
                        bubble.snackBarRequested("Summary copied to clipboard", false, 2000);
                    }
                }
                Item { Layout.fillWidth: true }
                Text {
                    textFormat: Text.PlainText
                    objectName: "summaryTime"
                    text: bubble.actionsShown ? ChatViewHelpers.summaryTime(bubble.timestamp) : ""
                    font.pixelSize: 11
                    color: AppTheme.colors.onSurfaceVariant
                }
            }
        }
    }
}

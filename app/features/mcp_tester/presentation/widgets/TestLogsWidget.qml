pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui
import Zarn.McpTester

// The tester's log, coloured by tag, with copy and clear.
TesterCard {
    id: logsCard

    // Shown 100 ms after a copy.
    signal copied()

    objectName: "testLogs"
    title: "Logs"
    iconName: "description"
    trailing: [
        IconButton {
            objectName: "copyLogs"
            visible: McpTesterProvider.logs.count > 0
            iconName: "content_copy"
            ToolTip.text: "Copy logs"
            onClicked: {
                McpTesterProvider.copyLogs();
                copiedTimer.restart();
            }
        },
        IconButton {
            objectName: "clearLogsInPanel"
            visible: McpTesterProvider.logs.count > 0
            iconName: "delete_outline"
            ToolTip.text: "Clear logs"
            onClicked: McpTesterProvider.clearLogs()
        }
    ]

    Timer {
        id: copiedTimer
        interval: 100
        onTriggered: logsCard.copied()
    }

    Rectangle {
        Layout.fillWidth: true
        Layout.fillHeight: true
        radius: 8
        color: AppTheme.dark ? AppTheme.colors.surfaceContainerHighest : "#FAFAFA"
        border.color: AppTheme.alpha(AppTheme.colors.outline, 0.2)

        Text {
            textFormat: Text.PlainText
            objectName: "noLogs"
            anchors.centerIn: parent
            visible: McpTesterProvider.logs.count === 0
            text: "No logs yet"
            color: AppTheme.colors.onSurfaceVariant
            font.pixelSize: 13
        }
        ListView {
            id: logList
            objectName: "logList"
            anchors.fill: parent
            anchors.margins: 8
            clip: true
            model: McpTesterProvider.logs
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            // Follows the newest line.
            onCountChanged: followTimer.restart()
            onHeightChanged: followTimer.restart()
            // Once the new rows are laid out.
            Timer {
                id: followTimer
                interval: 0
                onTriggered: logList.scrollToEnd()
            }
            function scrollToEnd() {
                const end = Math.max(0, contentHeight - height + originY);
                if (contentY === end)
                    return;
                scrollAnimation.to = end;
                scrollAnimation.restart();
            }
            NumberAnimation {
                id: scrollAnimation
                target: logList
                property: "contentY"
                duration: 300
                easing.type: Easing.OutCubic
            }
            delegate: TextEdit {
                id: logLine
                required property string line
                required property string tone
                required property bool rule
                width: logList.width
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.WrapAnywhere
                font.family: "monospace"
                font.pixelSize: 11
                font.bold: logLine.rule
                text: logLine.line
                color: {
                    switch (logLine.tone) {
                    case "success": return AppTheme.dark ? "#81C784" : "#2E7D32";
                    case "error": return AppTheme.dark ? "#E57373" : "#C62828";
                    case "info": return AppTheme.dark ? "#64B5F6" : "#1565C0";
                    case "debug": return AppTheme.dark ? "#BA68C8" : "#6A1B9A";
                    case "warning": return "#EF6C00";
                    case "rule": return "#9E9E9E";
                    default: return AppTheme.dark ? AppTheme.colors.onSurface : Qt.rgba(0, 0, 0, 0.87);
                    }
                }
            }
        }
    }
}

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui
import Zarn.McpTester

// Runs the selected tool with JSON arguments and shows its result.
TesterCard {
    id: executionCard

    objectName: "toolExecution"
    title: "Execute Tool"
    iconName: "play_arrow"
    iconColor: "#2E7D32"

    ToolExecutionForm {
        id: execution
        tester: McpTesterProvider
    }

    Flickable {
        id: scroller
        objectName: "executionScroller"
        Layout.fillWidth: true
        Layout.fillHeight: true
        clip: true
        contentWidth: width
        contentHeight: inner.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: inner
            width: scroller.width
            spacing: 10

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: toolBox.implicitHeight + 20
                radius: 8
                color: AppTheme.alpha(AppTheme.colors.primary, 0.06)
                ColumnLayout {
                    id: toolBox
                    anchors.fill: parent
                    anchors.margins: 10
                    spacing: 4
                    Text {
                        horizontalAlignment: Text.AlignLeft
                        textFormat: Text.PlainText
                        objectName: "selectedToolName"
                        Layout.fillWidth: true
                        text: McpTesterProvider.selectedToolName
                        font.pixelSize: 14
                        font.weight: Font.Bold
                        color: AppTheme.colors.onSurface
                        wrapMode: Text.Wrap
                    }
                    Text {
                        horizontalAlignment: Text.AlignLeft
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        visible: text.length > 0
                        text: McpTesterProvider.selectedToolDescription
                        font.pixelSize: 12
                        color: AppTheme.colors.onSurfaceVariant
                        wrapMode: Text.Wrap
                    }
                }
            }

            Text {
                textFormat: Text.PlainText
                text: "Arguments (JSON)"
                font.pixelSize: 13
                font.weight: Font.Medium
                color: AppTheme.colors.onSurfaceVariant
            }
            TextArea {
                id: argumentsField
                objectName: "argumentsField"
                horizontalAlignment: TextEdit.AlignLeft
                Layout.fillWidth: true
                // Four to eight lines.
                Layout.preferredHeight: Math.min(Math.max(implicitHeight, 4 * lineHeight + topPadding + bottomPadding),
                                                 8 * lineHeight + topPadding + bottomPadding)
                readonly property real lineHeight: fontMetrics.lineSpacing
                textFormat: TextEdit.PlainText
                enabled: !McpTesterProvider.isExecuting
                font.family: "monospace"
                font.pixelSize: 13
                wrapMode: TextEdit.Wrap
                placeholderText: "{\n  \"key\": \"value\"\n}"
                text: execution.argumentsText
                onTextChanged: execution.argumentsText = text
                FontMetrics {
                    id: fontMetrics
                    font: argumentsField.font
                }
            }
        }
    }

    // The error and the result stay under the scrolled part, whole: inside it, the error line pushed
    // the result box out of the panel's view.
    Text {
        horizontalAlignment: Text.AlignLeft
        textFormat: Text.PlainText
        objectName: "argumentsError"
        Layout.fillWidth: true
        Layout.minimumHeight: implicitHeight
        visible: text.length > 0
        text: execution.argumentsError
        color: AppTheme.colors.error
        font.pixelSize: 12
        wrapMode: Text.Wrap
    }
    Text {
        textFormat: Text.PlainText
        visible: McpTesterProvider.hasToolResult
        text: "Result"
        font.pixelSize: 13
        font.weight: Font.Medium
        color: AppTheme.colors.onSurfaceVariant
    }
    Rectangle {
        objectName: "toolResultBox"
        visible: McpTesterProvider.hasToolResult
        Layout.fillWidth: true
        // Up to six lines, then it scrolls; the part above gives way first.
        Layout.preferredHeight: Math.min(resultText.implicitHeight + 20, 120)
        Layout.minimumHeight: Layout.preferredHeight
        radius: 8
        color: AppTheme.alpha("#2E7D32", 0.08)
        border.color: AppTheme.alpha("#2E7D32", 0.3)
        Flickable {
            id: resultScroller
            anchors.fill: parent
            anchors.margins: 10
            clip: true
            contentWidth: width
            contentHeight: resultText.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            TextEdit {
                id: resultText
                objectName: "toolResult"
                horizontalAlignment: TextEdit.AlignLeft
                width: resultScroller.width
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.WrapAnywhere
                text: McpTesterProvider.toolResultText
                font.family: "monospace"
                font.pixelSize: 12
                color: AppTheme.colors.onSurface
            }
        }
    }

    Button {
        id: executeButton
        objectName: "executeButton"
        Layout.fillWidth: true
        highlighted: true
        enabled: execution.argumentsValid && !McpTesterProvider.isExecuting
        onClicked: execution.execute()
        contentItem: Item {
            implicitWidth: 160
            implicitHeight: 24
            Row {
                anchors.centerIn: parent
                spacing: 8
                Spinner {
                    visible: McpTesterProvider.isExecuting
                    anchors.verticalCenter: parent.verticalCenter
                    size: 18
                    strokeWidth: 2
                    color: executeButton.enabled ? AppTheme.colors.onPrimary : AppTheme.alpha(AppTheme.colors.onSurface, 0.38)
                }
                Icon {
                    visible: !McpTesterProvider.isExecuting
                    name: "play_arrow"
                    size: 18
                    color: executeButton.enabled ? AppTheme.colors.onPrimary : AppTheme.alpha(AppTheme.colors.onSurface, 0.38)
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    textFormat: Text.PlainText
                    text: McpTesterProvider.isExecuting ? "Executing..." : "Execute Tool"
                    color: executeButton.enabled ? AppTheme.colors.onPrimary : AppTheme.alpha(AppTheme.colors.onSurface, 0.38)
                    font.pixelSize: 14
                    font.weight: Font.Medium
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
    }
}

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui
import Zarn.Chat

// One tool call of a reply: status icon, name and chevron; expanded, its arguments as two-space
// JSON, its result and its error. `toolCall` is a row of a message's toolCalls; a newer
// version of the same call keeps the card's expanded state.
Rectangle {
    id: card

    property toolCallRow toolCall
    property bool expanded: false
    signal snackBarRequested(string text, bool isError, int durationMs)

    readonly property int status: toolCall.status
    readonly property bool isExecuting: toolCall.isExecuting
    readonly property bool hasError: toolCall.hasError
    readonly property bool hasResult: toolCall.hasResult
    readonly property bool hasArguments: toolCall.hasArguments

    function copy(text: string): void {
        ChatViewHelpers.copyText(text);
        card.snackBarRequested("Copied to clipboard", false, 2000);
    }

    radius: 12
    color: hasError ? AppTheme.alpha(AppTheme.colors.errorContainer, 0.35) : AppTheme.alpha(AppTheme.colors.surfaceVariant, 0.55)
    border.width: 1
    border.color: hasError ? AppTheme.colors.error : AppTheme.colors.outlineVariant
    implicitWidth: Math.max(260, column.implicitWidth)
    implicitHeight: column.implicitHeight

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 0

        AbstractButton {
            id: header
            objectName: "toolHeader"
            Layout.fillWidth: true
            implicitHeight: 40
            hoverEnabled: true
            onClicked: card.expanded = !card.expanded
            background: Rectangle { radius: card.radius; color: header.hovered ? AppTheme.alpha(AppTheme.colors.onSurface, 0.04) : "transparent" }
            contentItem: RowLayout {
                spacing: 8
                Item {
                    Layout.leftMargin: 12
                    implicitWidth: 20
                    implicitHeight: 20
                    Spinner {
                        objectName: "statusSpinner"
                        anchors.centerIn: parent
                        visible: card.status === ToolCallStatus.Executing
                        size: 16; strokeWidth: 2
                        color: AppTheme.colors.secondary
                    }
                    Icon {
                        objectName: "statusIcon"
                        anchors.centerIn: parent
                        visible: card.status !== ToolCallStatus.Executing
                        size: 20
                        name: card.status === ToolCallStatus.Error ? "error" : card.status === ToolCallStatus.Done ? "check_circle" : "pending"
                        color: card.status === ToolCallStatus.Error ? AppTheme.colors.error
                             : card.status === ToolCallStatus.Done ? AppTheme.colors.secondary : AppTheme.colors.outline
                    }
                }
                Text {
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                    objectName: "toolName"
                    text: card.toolCall.name
                    font.family: "monospace"
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: card.hasError ? AppTheme.colors.error : AppTheme.colors.onSurface
                    elide: Text.ElideRight
                    Layout.maximumWidth: card.width - 110
                }
                Spinner {
                    objectName: "nameSpinner"
                    visible: card.isExecuting
                    size: 12; strokeWidth: 1.5
                    color: AppTheme.colors.secondary
                }
                Item { Layout.fillWidth: true }
                Icon {
                    objectName: "chevron"
                    Layout.rightMargin: 10
                    name: card.expanded ? "expand_less" : "expand_more"
                    size: 20
                    color: AppTheme.colors.onSurfaceVariant
                }
            }
        }

        ColumnLayout {
            objectName: "toolBody"
            visible: card.expanded
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.bottomMargin: card.expanded ? 12 : 0
            spacing: 8

            Rectangle { Layout.fillWidth: true; height: 1; color: AppTheme.colors.outlineVariant }

            ToolCallSection {
                objectName: "argumentsSection"
                visible: card.hasArguments
                title: "Arguments"; iconName: "code"
                text: card.toolCall.arguments
                monospace: true
                copyTooltip: "Copy arguments"
                onCopyRequested: card.copy(text)
            }
            ToolCallSection {
                objectName: "resultSection"
                visible: card.hasResult
                title: "Result"; iconName: "check_circle_outlined"
                text: card.toolCall.result
                copyTooltip: "Copy result"
                onCopyRequested: card.copy(text)
            }
            ToolCallSection {
                objectName: "errorSection"
                visible: card.hasError
                title: "Error"; iconName: "error_outline"
                text: card.toolCall.error
                isError: true
            }
        }
    }
}

pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui
import Zarn.McpManagement

// Runs one prompt of a connected server with the arguments the user fills in and shows its text.
Dialog {
    id: dialog

    property string localeName: "en"

    function show(serverId: string, promptName: string) {
        controller.open(serverId, promptName);
        dialog.open();
    }
    function t(key: string): string { return McpTexts.text(key, dialog.localeName) }

    objectName: "prompt_dialog"
    modal: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(800, (parent ? parent.width : 800) - 32)
    height: Math.min(700, (parent ? parent.height : 700) - 32)
    padding: 0

    PromptExecutionController {
        id: controller
        provider: McpServersProvider
    }

    header: Rectangle {
        implicitHeight: headerColumn.implicitHeight + 24
        color: AppTheme.colors.primaryContainer
        radius: 12
        ColumnLayout {
            id: headerColumn
            anchors.fill: parent
            anchors.margins: 12
            spacing: 4
            RowLayout {
                Layout.fillWidth: true
                Icon { name: "lightbulb"; size: 22; color: AppTheme.colors.onPrimaryContainer }
                Text {
                    horizontalAlignment: Text.AlignLeft
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: dialog.t("executePrompt")
                    color: AppTheme.colors.onPrimaryContainer
                    font.pixelSize: AppTheme.text.titleMedium.pixelSize
                    font.weight: Font.DemiBold
                }
                IconButton {
                    objectName: "close_x"
                    iconName: "close"
                    ToolTip.text: dialog.t("close")
                    onClicked: dialog.close()
                }
            }
            Text {
                objectName: "prompt_name"
                textFormat: Text.PlainText
                text: controller.promptName
                font.family: "monospace"
                font.weight: Font.Bold
                color: AppTheme.colors.onPrimaryContainer
            }
            Text {
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
                visible: controller.promptDescription.length > 0
                textFormat: Text.PlainText
                text: controller.promptDescription
                wrapMode: Text.Wrap
                color: AppTheme.colors.onPrimaryContainer
            }
        }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: body.implicitHeight + 32
        clip: true
        ColumnLayout {
            id: body
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 8
            Text {
                visible: controller.arguments.count > 0
                textFormat: Text.PlainText
                text: dialog.t("arguments")
                font.weight: Font.Bold
                color: AppTheme.colors.onSurface
            }
            Repeater {
                model: controller.arguments
                delegate: ColumnLayout {
                    id: argumentRow
                    required property string argumentName
                    required property string argumentDescription
                    required property bool isRequired
                    required property bool multiline
                    Layout.fillWidth: true
                    spacing: 2
                    RowLayout {
                        Text {
                            horizontalAlignment: Text.AlignLeft
                            Layout.fillWidth: true
                            textFormat: Text.PlainText
                            text: argumentRow.argumentName
                            color: AppTheme.colors.onSurfaceVariant
                            font.pixelSize: 12
                        }
                        Text {
                            visible: argumentRow.isRequired
                            textFormat: Text.PlainText
                            text: dialog.t("required")
                            color: AppTheme.colors.error
                            font.pixelSize: 12
                        }
                    }
                    TextArea {
                        objectName: "argument_" + argumentRow.argumentName
                        horizontalAlignment: TextEdit.AlignLeft
                        Layout.fillWidth: true
                        Layout.preferredHeight: argumentRow.multiline ? 80 : implicitHeight
                        wrapMode: TextEdit.Wrap
                        textFormat: TextEdit.PlainText
                        text: controller.argument(argumentRow.argumentName)
                        onTextChanged: controller.setArgument(argumentRow.argumentName, text)
                        // One line unless the argument takes longer text.
                        Keys.onReturnPressed: event => { event.accepted = !argumentRow.multiline }
                    }
                    // The server's description, under the field: a placeholder would render its markup.
                    Text {
                        objectName: "argumentDescription_" + argumentRow.argumentName
                        horizontalAlignment: Text.AlignLeft
                        Layout.fillWidth: true
                        visible: text.length > 0
                        textFormat: Text.PlainText
                        text: argumentRow.argumentDescription
                        wrapMode: Text.Wrap
                        color: AppTheme.colors.onSurfaceVariant
                        font.pixelSize: 11
                    }
                }
            }
            Text {
                Layout.fillWidth: true
                visible: controller.arguments.count === 0
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                text: dialog.t("noArguments")
                font.italic: true
                color: AppTheme.colors.onSurfaceVariant
            }
            Rectangle {
                visible: controller.hasResult || controller.hasError
                Layout.fillWidth: true
                height: 1
                color: AppTheme.colors.outlineVariant
            }
            Text {
                visible: controller.hasResult || controller.hasError
                textFormat: Text.PlainText
                text: dialog.t("promptResult")
                font.weight: Font.Bold
                color: AppTheme.colors.onSurface
            }
            Rectangle {
                visible: controller.hasError
                Layout.fillWidth: true
                implicitHeight: errorRow.implicitHeight + 16
                radius: 8
                color: AppTheme.colors.errorContainer
                RowLayout {
                    id: errorRow
                    anchors.fill: parent
                    anchors.margins: 8
                    Icon { Layout.alignment: Qt.AlignTop; name: "error"; size: 18; color: AppTheme.colors.error }
                    TextEdit {
                        objectName: "prompt_error"
                        horizontalAlignment: TextEdit.AlignLeft
                        Layout.fillWidth: true
                        readOnly: true
                        selectByMouse: true
                        textFormat: TextEdit.PlainText
                        wrapMode: TextEdit.Wrap
                        text: controller.error
                        color: AppTheme.colors.error
                    }
                }
            }
            Rectangle {
                visible: controller.hasResult && !controller.hasError
                Layout.fillWidth: true
                implicitHeight: resultText.implicitHeight + 16
                radius: 8
                color: "transparent"
                border.width: 1
                border.color: AppTheme.colors.outline
                TextEdit {
                    id: resultText
                    objectName: "prompt_result"
                    horizontalAlignment: TextEdit.AlignLeft
                    x: 8
                    y: 8
                    width: parent.width - 16
                    readOnly: true
                    selectByMouse: true
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    text: controller.result
                    color: AppTheme.colors.onSurface
                }
            }
            SnackBar {
                id: notice
                Layout.fillWidth: true
            }
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "copy_result"
            visible: controller.hasResult
            text: dialog.t("copyResult")
            onClicked: {
                if (controller.copyResult())
                    notice.show(dialog.t("resultCopied"), false, 2000);
            }
        }
        Button {
            objectName: "close"
            visible: controller.hasResult
            highlighted: true
            text: dialog.t("close")
            onClicked: dialog.close()
        }
        Button {
            objectName: "execute"
            visible: !controller.hasResult
            highlighted: true
            enabled: !controller.executing
            text: controller.executing ? dialog.t("executingPrompt") : dialog.t("executePrompt")
            onClicked: controller.execute()
        }
    }
}

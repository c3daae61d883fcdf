pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui
import Zarn.Chat

// The message input bar at the foot of the chat: attach button, text field and the main button
// (send, or dictation while the field is empty), the "thinking" row with Stop while a reply
// streams, and the voice-input errors as a snack bar. It sends nothing itself: `send` hands the
// trimmed text to the caller. Every decision is ChatInputController's.
Item {
    id: input

    property bool isStreaming: false
    property string hintText: ""
    // A SendKeyModeHolder.Mode, as SendKeyModeProvider.mode gives it.
    property int sendKeyMode: SendKeyModeHolder.EnterToSend
    // Read once, when the input is created.
    property bool autofocus: false
    // The voice-input holder (VoiceInputProvider or a fake).
    property VoiceInputHolder voiceInput: null
    // The MCP service the resource picker reads (null: the application's).
    property QtObject mcpService: null

    signal send(string text)
    signal voiceInputRequested()
    signal stopRequested()

    readonly property alias text: field.text
    readonly property alias textField: field
    readonly property alias controller: controller
    readonly property bool fieldFocused: field.activeFocus
    // How often the field has shaken (an attempt to send nothing).
    property int shakeCount: 0
    // The resource picker while it is open.
    property McpResourcePicker resourcePicker: null

    function focusField() { field.forceActiveFocus() }

    function openResourcePicker() {
        if (input.resourcePicker)
            return;
        const picker = pickerComponent.createObject(input, { service: input.mcpService ? input.mcpService : null });
        input.resourcePicker = picker;
        picker.closed.connect(() => {
            // The input can go first: its page destroyed while the picker is open takes the picker
            // with it, which closes it on its way.
            if (!input)
                return;
            const chosen = picker.result;
            picker.destroy();
            input.resourcePicker = null;
            if (chosen.uri.length > 0)
                controller.attachResource(chosen.name, chosen.uri);
        });
        picker.open();
    }

    implicitWidth: 600
    implicitHeight: card.height + 16

    ChatInputController {
        id: controller
        text: field.text
        isStreaming: input.isStreaming
        sendKeyMode: input.sendKeyMode
        voiceInput: input.voiceInput ? input.voiceInput : null

        onSendRequested: (text) => input.send(text)
        onClearRequested: {
            field.clear();
            refocus.restart();
        }
        onShakeRequested: {
            input.shakeCount += 1;
            shake.restart();
        }
        onNewLineRequested: {
            if (field.selectedText.length > 0)
                field.remove(field.selectionStart, field.selectionEnd);
            field.insert(field.cursorPosition, "\n");
        }
        onVoiceInputRequested: input.voiceInputRequested()
        onTextReplaced: (text) => {
            field.text = text;
            field.cursorPosition = text.length;
        }
        onVoiceErrorRaised: (message) => snackBar.show(message)
    }

    Component.onCompleted: {
        if (input.autofocus)
            focusLater.restart();
    }
    // The focus moves once the current event is handled (a cleared field keeps it while shown).
    Timer { id: refocus; interval: 0; onTriggered: if (input.visible) field.forceActiveFocus() }
    Timer { id: focusLater; interval: 0; onTriggered: field.forceActiveFocus() }

    // The shake: forward over 500 ms, then back; the field moves by 2v(2v - 1) * 10 pixels.
    property real shakeValue: 0
    SequentialAnimation {
        id: shake
        NumberAnimation { target: input; property: "shakeValue"; from: 0; to: 1; duration: 500 }
        NumberAnimation { target: input; property: "shakeValue"; to: 0; duration: 500 }
    }

    property real sendButtonValue: controller.hasText ? 1 : 0
    Behavior on sendButtonValue { NumberAnimation { duration: 200; easing.type: Easing.OutBack } }

    GlassContainer {
        id: card
        objectName: "inputCard"
        readonly property bool focused: field.activeFocus

        width: Math.min(input.width - 16, 900)
        height: inner.implicitHeight + 16
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 8
        radius: 24
        fillOpacity: focused ? 0.22 : 0.12
        borderColor: focused ? AppTheme.colors.primary : AppTheme.alpha(AppTheme.colors.outline, 0.25)
        borderWidth: focused ? 1.5 : 1
        shadows: focused
            ? [AppTheme.boxShadow(AppTheme.alpha(AppTheme.colors.primary, 0.18), 0, 6, 18)]
            : [AppTheme.boxShadow(AppTheme.alpha("black", 0.06), 0, 2, 8)]

        ColumnLayout {
            id: inner
            x: 8
            y: 8
            width: card.width - 16
            spacing: 4

            RowLayout {
                Layout.fillWidth: true
                spacing: 6

                IconButton {
                    objectName: "attachButton"
                    Layout.alignment: Qt.AlignBottom
                    Layout.bottomMargin: 4
                    iconName: "add_circle_outline"
                    focusPolicy: Qt.NoFocus
                    ToolTip.text: "Attach resources"
                    onClicked: input.openResourcePicker()
                }

                ScrollView {
                    id: scroll
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignBottom
                    Layout.preferredHeight: Math.max(48, Math.min(144, field.implicitHeight))
                    transform: Translate { x: 2 * input.shakeValue * (2 * input.shakeValue - 1) * 10 }

                    TextArea {
                        id: field
                        objectName: "messageField"
                        horizontalAlignment: TextEdit.AlignLeft
                        placeholderText: input.hintText  // own text: the screen's translated hint
                        textFormat: TextEdit.PlainText
                        wrapMode: TextEdit.Wrap
                        verticalAlignment: TextEdit.AlignVCenter
                        font.pixelSize: 15
                        color: AppTheme.colors.onSurface
                        background: null
                        // The chat keeps this field focused: its cursor must not blink forever.
                        cursorDelegate: RestingCursor {}
                        inputMethodHints: Qt.ImhNone
                        Keys.onPressed: (event) => {
                            if (controller.handleKey(event.key, event.modifiers, event.isAutoRepeat, field.preeditText))
                                event.accepted = true;
                        }
                    }
                }

                AbstractButton {
                    id: primary
                    objectName: "primaryButton"
                    readonly property int kind: controller.primaryButton
                    readonly property bool onPrimaryColour: kind !== ChatInputController.TranscribingSpinner
                                                            && kind !== ChatInputController.Microphone
                    readonly property bool showsSpinner: kind === ChatInputController.StreamingSpinner
                                                         || kind === ChatInputController.SendWhileTranscribing
                                                         || kind === ChatInputController.TranscribingSpinner
                    readonly property string iconName: kind === ChatInputController.Send ? "arrow_upward"
                                                     : kind === ChatInputController.StopRecording ? "stop"
                                                     : kind === ChatInputController.Microphone ? "mic" : ""
                    readonly property color foreground: onPrimaryColour ? "white" : AppTheme.colors.onSurfaceVariant

                    Layout.alignment: Qt.AlignBottom
                    Layout.bottomMargin: 4
                    implicitWidth: 40
                    implicitHeight: 40
                    enabled: controller.primaryEnabled
                    // Buttons leave the keyboard focus in the field, so typing goes on after a click.
                    focusPolicy: Qt.NoFocus
                    scale: 0.85 + 0.15 * input.sendButtonValue
                    Accessible.name: iconName.length > 0 ? iconName : "busy"
                    onClicked: controller.pressPrimary()

                    background: Rectangle {
                        radius: width / 2
                        color: primary.onPrimaryColour ? AppTheme.colors.primary : AppTheme.alpha(AppTheme.colors.onSurface, 0.06)
                        border.width: primary.kind === ChatInputController.Microphone ? 1 : 0
                        border.color: AppTheme.alpha(AppTheme.colors.outline, 0.4)
                        Behavior on color { ColorAnimation { duration: 200 } }
                    }
                    contentItem: Item {
                        Spinner {
                            objectName: "primarySpinner"
                            anchors.centerIn: parent
                            visible: primary.showsSpinner
                            size: 18
                            strokeWidth: 2
                            color: primary.foreground
                        }
                        Icon {
                            objectName: "primaryIcon"
                            anchors.centerIn: parent
                            visible: !primary.showsSpinner
                            name: primary.iconName
                            size: 22
                            color: primary.foreground
                        }
                    }
                }
            }

            // Made only while a reply streams: most of the time nobody sees it.
            BoundLoader {
                active: input.isStreaming
                visible: active
                Layout.fillWidth: true
                Layout.leftMargin: 12
                Layout.rightMargin: 8
                Layout.bottomMargin: 4
                sourceComponent: RowLayout {
                    objectName: "thinkingRow"
                    spacing: 8

                    Spinner {
                        size: 14
                        strokeWidth: 2
                        color: AppTheme.colors.primary
                    }
                    Text {
                        horizontalAlignment: Text.AlignLeft
                        textFormat: Text.PlainText
                        objectName: "thinkingText"
                        text: AppLocalizations.current.aiThinking
                        font.pixelSize: 12
                        font.italic: true
                        color: AppTheme.colors.onSurfaceVariant
                        Layout.fillWidth: true
                        elide: Text.ElideRight
                    }
                    AbstractButton {
                        id: stopButton
                        objectName: "stopButton"
                        implicitHeight: 28
                        leftPadding: 10
                        rightPadding: 10
                        implicitWidth: implicitContentWidth + leftPadding + rightPadding
                        hoverEnabled: true
                        focusPolicy: Qt.NoFocus
                        onClicked: input.stopRequested()
                        background: Rectangle {
                            radius: height / 2
                            color: AppTheme.alpha(AppTheme.colors.error, stopButton.hovered ? 0.16 : 0.1)
                        }
                        contentItem: Row {
                            spacing: 4
                            Icon { name: "stop_circle"; size: 16; color: AppTheme.colors.error; anchors.verticalCenter: parent.verticalCenter }
                            Text {
                                textFormat: Text.PlainText
                                objectName: "stopText"
                                text: AppLocalizations.current.stop
                                font.pixelSize: 12
                                font.weight: Font.DemiBold
                                color: AppTheme.colors.error
                                anchors.verticalCenter: parent.verticalCenter
                            }
                        }
                    }
                }
            }
        }
    }

    // Voice-input errors: floating above the bar until dismissed.
    Rectangle {
        id: snackBar
        objectName: "voiceErrorSnackBar"
        property string message: ""
        function show(text: string): void { message = text; visible = true; }

        visible: false
        z: 10
        width: Math.min(card.width, snackRow.implicitWidth + 32)
        height: snackRow.implicitHeight + 20
        radius: 8
        color: AppTheme.colors.error
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: card.top
        anchors.bottomMargin: 8

        RowLayout {
            id: snackRow
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 8
            spacing: 8
            Text {
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
                objectName: "voiceErrorText"
                text: snackBar.message
                color: AppTheme.colors.onError
                wrapMode: Text.Wrap
                Layout.fillWidth: true
                Layout.maximumWidth: card.width - 140
            }
            AbstractButton {
                id: dismissButton
                objectName: "dismissButton"
                leftPadding: 8
                rightPadding: 8
                implicitWidth: implicitContentWidth + leftPadding + rightPadding
                implicitHeight: 32
                hoverEnabled: true
                onClicked: snackBar.visible = false
                background: Rectangle {
                    radius: 4
                    color: dismissButton.hovered ? AppTheme.alpha(AppTheme.colors.onError, 0.12) : "transparent"
                }
                contentItem: Text {
                    textFormat: Text.PlainText
                    text: "Dismiss"
                    font.weight: Font.DemiBold
                    color: AppTheme.colors.onError
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }
    }

    Component {
        id: pickerComponent
        McpResourcePicker {}
    }
}

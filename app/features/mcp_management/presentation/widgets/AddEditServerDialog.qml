pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui
import Zarn.McpManagement

// Adds a server entry or edits one. The form and Save live in ServerEditor; this lays it out.
Dialog {
    id: dialog

    property string localeName: "en"

    function openAdd() {
        editor.startAdd();
        dialog.open();
    }
    function openEdit(serverId: string) {
        if (editor.startEdit(serverId))
            dialog.open();
    }

    objectName: "add_edit_server_dialog"
    modal: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(560, (parent ? parent.width : 560) - 32)
    height: Math.min(implicitHeight, (parent ? parent.height : 700) - 32)
    title: editor.editing ? "Edit Server" : "Add Server"
    padding: 16

    ServerEditor {
        id: editor
        provider: McpServersProvider
        onNotice: (text, isError) => notice.show(text, isError, 2000)
    }

    Flickable {
        anchors.fill: parent
        implicitWidth: 400
        implicitHeight: form.implicitHeight
        contentHeight: form.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ColumnLayout {
            id: form
            width: parent.width
            spacing: 8

            TextField {
                objectName: "name_field"
                horizontalAlignment: TextInput.AlignLeft
                Layout.fillWidth: true
                placeholderText: "Name"
                text: editor.name
                onTextEdited: editor.name = text
            }
            Text {
                visible: editor.nameError.length > 0
                textFormat: Text.PlainText
                text: editor.nameError
                color: AppTheme.colors.error
                font.pixelSize: 12
            }
            TextField {
                objectName: "id_field"
                horizontalAlignment: TextInput.AlignLeft
                Layout.fillWidth: true
                placeholderText: "ID"
                enabled: !editor.editing
                text: editor.serverId
                onTextEdited: editor.serverId = text
            }
            Text {
                objectName: "id_error"
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
                visible: editor.idError.length > 0
                textFormat: Text.PlainText
                text: editor.idError
                color: AppTheme.colors.error
                font.pixelSize: 12
                wrapMode: Text.Wrap
            }
            Text {
                textFormat: Text.PlainText
                text: "Transport Type"
                color: AppTheme.colors.onSurfaceVariant
                font.pixelSize: 12
            }
            PlainComboBox {
                id: transportBox
                objectName: "transport_box"
                Layout.fillWidth: true
                textRole: "label"
                valueRole: "value"
                model: [
                    { label: "SSE (Web Stream)", value: "sse" },
                    { label: "Streamable HTTP", value: "http" },
                    { label: "STDIO (Local)", value: "stdio" }
                ]
                // A built-in entry's own transport is none of the three: show nothing chosen.
                currentIndex: indexOfValue(editor.transport)
                onActivated: editor.transport = currentValue
            }
            Text {
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: "Use SSE or Streamable HTTP for remote servers, STDIO for local ones"
                color: AppTheme.colors.onSurfaceVariant
                font.pixelSize: 12
                wrapMode: Text.Wrap
            }

            // Remote transports.
            TextField {
                objectName: "url_field"
                horizontalAlignment: TextInput.AlignLeft
                visible: editor.remote
                Layout.fillWidth: true
                placeholderText: "URL (https://example.com/mcp)"
                text: editor.url
                onTextEdited: editor.url = text
            }
            Text {
                visible: editor.remote && editor.urlError.length > 0
                textFormat: Text.PlainText
                text: editor.urlError
                color: AppTheme.colors.error
                font.pixelSize: 12
            }
            KeyValueSection {
                visible: editor.remote
                Layout.fillWidth: true
                title: "Headers"
                dialogOpen: pairDialog.visible
                chips: editor.headerChips
                offerKey: editor.keyInjectionOffered
                onAddRequested: pairDialog.ask("Add Header", true)
                onKeyRequested: editor.injectKey()
                onRemoveRequested: key => editor.removeHeader(key)
            }
            CheckBox {
                objectName: "compression"
                visible: editor.remote
                text: "Enable Compression"
                checked: editor.compression
                onToggled: editor.compression = checked
            }

            // Local transports.
            TextField {
                objectName: "command_field"
                horizontalAlignment: TextInput.AlignLeft
                visible: !editor.remote
                Layout.fillWidth: true
                placeholderText: "Command"
                text: editor.command
                onTextEdited: editor.command = text
            }
            Text {
                visible: !editor.remote && editor.commandError.length > 0
                textFormat: Text.PlainText
                text: editor.commandError
                color: AppTheme.colors.error
                font.pixelSize: 12
            }
            RowLayout {
                visible: !editor.remote
                Layout.fillWidth: true
                Text {
                    horizontalAlignment: Text.AlignLeft
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: "Arguments"
                    font.weight: Font.Bold
                    color: AppTheme.colors.onSurface
                }
                IconButton {
                    objectName: "add_argument"
                    iconName: "add"
                    // The pointer stays over the button while the dialog it opened is up.
                    toolTipAllowed: !argumentDialog.visible
                    ToolTip.text: "Add Argument"
                    onClicked: argumentDialog.open()
                }
            }
            Flow {
                id: argumentChips
                visible: !editor.remote
                Layout.fillWidth: true
                spacing: 6
                Repeater {
                    model: editor.arguments
                    delegate: Rectangle {
                        id: argChip
                        required property string modelData
                        radius: 8
                        color: AppTheme.colors.surfaceContainerHighest
                        // A long path stays inside the dialog, cut in its middle.
                        implicitWidth: Math.min(argText.implicitWidth + 16, argumentChips.width)
                        implicitHeight: argText.implicitHeight + 8
                        Text {
                            id: argText
                            horizontalAlignment: Text.AlignLeft
                            anchors.centerIn: parent
                            width: Math.min(implicitWidth, argChip.width - 16)
                            elide: Text.ElideMiddle
                            textFormat: Text.PlainText
                            text: argChip.modelData
                            color: AppTheme.colors.onSurface
                            font.pixelSize: 12
                        }
                    }
                }
            }
            // A program's arguments show in every local user's process list; its environment does not.
            Text {
                objectName: "arguments_visibility_note"
                horizontalAlignment: Text.AlignLeft
                visible: !editor.remote
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: "Other users of this computer can see arguments in the process list: put keys and tokens in environment variables."
                color: AppTheme.colors.onSurfaceVariant
                font.pixelSize: 12
            }
            KeyValueSection {
                visible: !editor.remote
                Layout.fillWidth: true
                title: "Environment Variables"
                dialogOpen: pairDialog.visible
                chips: editor.envChips
                onAddRequested: pairDialog.ask("Add Environment Variable", false)
                onRemoveRequested: key => editor.removeEnv(key)
            }
            SnackBar {
                id: notice
                Layout.fillWidth: true
            }
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "cancel"
            text: McpTexts.text("cancel", dialog.localeName)
            onClicked: dialog.close()
        }
        Button {
            objectName: "save"
            text: "Save"
            highlighted: true
            onClicked: {
                if (editor.save())
                    dialog.close();
            }
        }
    }

    // Key and value of a header or an environment variable.
    Dialog {
        id: pairDialog
        property bool forHeader: true
        function ask(heading: string, header: bool) {
            pairDialog.title = heading;
            pairDialog.forHeader = header;
            keyField.text = "";
            valueField.text = "";
            pairDialog.open();
            keyField.forceActiveFocus();
        }
        objectName: "pair_dialog"
        modal: true
        anchors.centerIn: Overlay.overlay
        width: 360
        ColumnLayout {
            anchors.fill: parent
            TextField { id: keyField; objectName: "key_field"; Layout.fillWidth: true; placeholderText: "Key" }
            TextField { id: valueField; objectName: "value_field"; Layout.fillWidth: true; placeholderText: "Value" }
        }
        footer: DialogButtonBox {
            Button {
                text: McpTexts.text("cancel", dialog.localeName)
                onClicked: pairDialog.close()
            }
            Button {
                objectName: "pair_add"
                text: "Add"
                onClicked: {
                    if (pairDialog.forHeader)
                        editor.addHeader(keyField.text, valueField.text);
                    else
                        editor.addEnv(keyField.text, valueField.text);
                    pairDialog.close();
                }
            }
        }
    }

    Dialog {
        id: argumentDialog
        function addTyped(): void {
            editor.addArgument(argumentField.text);
            argumentDialog.close();
        }
        objectName: "argument_dialog"
        title: "Add Argument"
        modal: true
        anchors.centerIn: Overlay.overlay
        width: 360
        onOpened: {
            argumentField.text = "";
            argumentField.forceActiveFocus();
        }
        // Return confirms, as Add does.
        TextField { id: argumentField; objectName: "argument_field"; anchors.fill: parent; onAccepted: argumentDialog.addTyped() }
        footer: DialogButtonBox {
            Button {
                text: McpTexts.text("cancel", dialog.localeName)
                onClicked: argumentDialog.close()
            }
            Button {
                objectName: "argument_add"
                text: "Add"
                onClicked: argumentDialog.addTyped()
            }
        }
    }
}

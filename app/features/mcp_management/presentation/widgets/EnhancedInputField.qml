import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui

// One declared input of the MCP configuration: its id and type, whether a server still needs it,
// and a field whose secret text stays hidden until the eye button shows it. Enter or the save button
// stores what the field shows.
Rectangle {
    id: field

    required property string inputId
    required property string inputType
    required property string inputDescription
    required property bool password
    // The model's text for this input: replaced only when its stored value changes.
    required property string fieldText
    required property bool edited
    required property bool isRequired

    signal textEdited(string text)
    signal saveRequested()

    property bool obscured: password

    objectName: "input_field_" + inputId
    implicitHeight: column.implicitHeight + 24
    radius: 12
    color: AppTheme.colors.surface
    border.width: 1
    border.color: AppTheme.colors.outlineVariant

    onFieldTextChanged: {
        if (input.text !== field.fieldText) {
            input.text = field.fieldText;
            input.cursorPosition = input.length;
        }
    }
    Component.onCompleted: input.text = field.fieldText

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 12
        spacing: 6

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Icon {
                objectName: "type_icon"
                name: field.inputType === "password" ? "vpn_key" : "text_fields"
                size: 18
                color: AppTheme.colors.primary
            }
            Text {
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
                text: field.inputId
                color: AppTheme.colors.onSurface
                font.pixelSize: 13
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                Layout.maximumWidth: column.width * 0.7
            }
            Rectangle {
                objectName: "required_badge"
                visible: field.isRequired
                radius: 6
                color: AppTheme.alpha(AppTheme.colors.error, 0.1)
                implicitWidth: requiredText.implicitWidth + 12
                implicitHeight: requiredText.implicitHeight + 4
                Text {
                    id: requiredText
                    anchors.centerIn: parent
                    textFormat: Text.PlainText
                    text: "Required"
                    color: AppTheme.colors.error
                    font.pixelSize: 11
                    font.weight: Font.Bold
                }
            }
            Item { Layout.fillWidth: true }
        }

        Text {
            horizontalAlignment: Text.AlignLeft
            Layout.fillWidth: true
            visible: field.inputDescription.length > 0
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            text: field.inputDescription
            color: AppTheme.colors.onSurfaceVariant
            font.pixelSize: 12
        }

        TextField {
            id: input
            objectName: "input_text"
            horizontalAlignment: TextInput.AlignLeft
            Layout.fillWidth: true
            placeholderText: "Enter " + field.inputType  // own text: a type of the four the configuration accepts
            echoMode: field.password && field.obscured ? TextInput.Password : TextInput.Normal
            passwordCharacter: "•"
            selectByMouse: true
            font.pixelSize: 14
            // The buttons sit at the end, which is the left in a right-to-left layout.
            leftPadding: LayoutMirroring.enabled ? endButtons.width + 8 : 0
            rightPadding: LayoutMirroring.enabled ? 0 : endButtons.width + 8
            onTextEdited: field.textEdited(input.text)
            onAccepted: field.saveRequested()

            Row {
                id: endButtons
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                IconButton {
                    objectName: "visibility_toggle"
                    visible: field.password
                    iconName: field.obscured ? "visibility" : "visibility_off"
                    ToolTip.text: field.obscured ? "Show" : "Hide"
                    onClicked: field.obscured = !field.obscured
                }
                IconButton {
                    objectName: "save_input"
                    visible: field.edited
                    iconName: "save"
                    iconColor: AppTheme.colors.primary
                    ToolTip.text: "Save changes"
                    onClicked: field.saveRequested()
                }
            }
        }

        Text {
            objectName: "save_hint"
            horizontalAlignment: Text.AlignLeft
            Layout.fillWidth: true
            visible: field.edited
            textFormat: Text.PlainText
            text: "Press Enter or click save to apply changes"
            color: AppTheme.colors.secondary
            font.pixelSize: 12
            font.italic: true
        }
    }
}

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui
import Zarn.Settings

// A masked key field: a key icon in front, the text hidden behind "•" until shown, a copy button, and
// the check's message under it. Starts hidden and empty.
ColumnLayout {
    id: field

    property string labelText
    property string hintText
    property ApiKeyPage page: null
    property bool obscured: true
    // The message of the last check; empty when the text passed.
    property string error
    readonly property alias text: input.text

    signal changed(string text)

    function validate(): bool {
        error = page ? page.validateApiKey(input.text) : "";
        return error.length === 0;
    }
    function clear(): void {
        input.text = "";
        error = "";
        obscured = true;
    }

    spacing: 4

    Text {
        textFormat: Text.PlainText
        text: field.labelText
        color: field.error.length > 0 ? AppTheme.colors.error : AppTheme.colors.onSurfaceVariant
        font.pixelSize: AppTheme.text.labelLarge.pixelSize
    }
    TextField {
        id: input
        objectName: "apiKeyField"
        horizontalAlignment: TextInput.AlignLeft
        Layout.fillWidth: true
        placeholderText: field.hintText  // own text: the screen's hint
        echoMode: field.obscured ? TextInput.Password : TextInput.Normal
        passwordCharacter: "•"
        // Room for the key icon at the start and the buttons at the end, on their sides in either direction.
        leftPadding: LayoutMirroring.enabled ? 96 : 44
        rightPadding: LayoutMirroring.enabled ? 44 : 96
        selectByMouse: true
        Accessible.name: field.labelText
        onTextEdited: {
            if (field.error.length > 0)
                field.validate();
            field.changed(text);
        }

        Icon {
            name: "key"
            size: 20
            color: AppTheme.colors.onSurfaceVariant
            anchors.left: parent.left
            anchors.leftMargin: 14
            anchors.verticalCenter: parent.verticalCenter
        }
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            IconButton {
                objectName: "toggleKeyVisibility"
                iconName: field.obscured ? "visibility" : "visibility_off"
                ToolTip.text: field.obscured ? "Show key" : "Hide key"
                onClicked: field.obscured = !field.obscured
            }
            IconButton {
                objectName: "copyKey"
                iconName: "content_copy"
                ToolTip.text: "Copy to clipboard"
                onClicked: if (field.page) field.page.copyToClipboard(input.text)
            }
        }
    }
    Text {
        horizontalAlignment: Text.AlignLeft
        textFormat: Text.PlainText
        objectName: "apiKeyError"
        Layout.fillWidth: true
        visible: field.error.length > 0
        text: field.error
        color: AppTheme.colors.error
        font.pixelSize: AppTheme.text.bodySmall.pixelSize
        wrapMode: Text.Wrap
    }
}

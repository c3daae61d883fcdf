import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui

// A key entry: a leading icon, the key hidden behind dots until the eye is pressed. Reports every
// edit through `edited`; `text` follows the key held by the state.
ColumnLayout {
    id: field

    required property string label
    required property string hint
    required property string key
    property string leadingIcon: "key"
    property bool hidden: true

    signal edited(string text)

    spacing: 6

    Text {
        textFormat: Text.PlainText
        text: field.label
        color: AppTheme.colors.onSurfaceVariant
        font.pixelSize: AppTheme.text.labelLarge.pixelSize
        font.weight: 600
    }
    TextField {
        id: input
        objectName: "keyInput"
        horizontalAlignment: TextInput.AlignLeft
        Layout.fillWidth: true
        text: field.key
        placeholderText: field.hint  // own text: the step's translated hint
        echoMode: field.hidden ? TextInput.Password : TextInput.Normal
        passwordCharacter: "•"
        // Room for the icon at the start and the eye at the end, on their sides in either direction.
        leftPadding: LayoutMirroring.enabled ? 48 : 44
        rightPadding: LayoutMirroring.enabled ? 44 : 48
        selectByMouse: true
        Accessible.name: field.label
        onTextEdited: field.edited(text)

        Icon {
            name: field.leadingIcon
            size: 20
            color: AppTheme.colors.onSurfaceVariant
            anchors.left: parent.left
            anchors.leftMargin: 14
            anchors.verticalCenter: parent.verticalCenter
        }
        IconButton {
            objectName: "toggleKeyVisibility"
            anchors.right: parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            iconName: field.hidden ? "visibility_off" : "visibility"
            onClicked: field.hidden = !field.hidden
        }
    }
}

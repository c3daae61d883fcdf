pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui
import Zarn.Addons

// An add-on's configuration ("/settings/addons/config/:id"); `argument` is the add-on id. A form
// built from the manifest's fields; saving leaves for "/addons", where a failure shows.
RoutePage {
    id: screen

    objectName: "addonConfigurationScreen"

    AddonConfigurationForm {
        id: form
        addonId: screen.argument
        holder: AddonsProvider
        onFinished: RouterProvider.go("/addons")
    }

    ModernAppBar {
        id: appBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: form.found ? "Configure " + form.addonName : "Addon Configuration"
        leading: backButton
    }
    IconButton {
        id: backButton
        objectName: "back"
        iconName: "arrow_back"
        ToolTip.text: "Back"
        onClicked: RouterProvider.go("/addons")
    }

    Text {
        objectName: "notFound"
        visible: !form.found
        anchors.centerIn: parent
        textFormat: Text.PlainText
        text: "Addon not found"
        color: AppTheme.colors.onSurface
        font.pixelSize: AppTheme.text.titleMedium.pixelSize
    }

    Flickable {
        id: body
        objectName: "configurationBody"
        visible: form.found
        anchors.top: appBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        contentWidth: width
        contentHeight: content.implicitHeight + 32
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: content
            x: 16
            y: 16
            width: Math.min(body.width - 32, 720)
            spacing: 16

            Repeater {
                model: form.fields
                delegate: ColumnLayout {
                    id: fieldItem
                    required property int index
                    required property string key
                    required property string label
                    required property string description
                    required property bool masked
                    required property int inputHints
                    required property string text
                    required property string errorText

                    objectName: "field_" + key
                    Layout.fillWidth: true
                    spacing: 4

                    Text {
                        textFormat: Text.PlainText
                        text: fieldItem.label
                        color: AppTheme.colors.onSurface
                        font.pixelSize: 14
                        font.weight: Font.Medium
                    }
                    TextField {
                        objectName: "input"
                        horizontalAlignment: TextInput.AlignLeft
                        Layout.fillWidth: true
                        placeholderText: fieldItem.description  // own text: the add-on's own field description
                        text: fieldItem.text
                        echoMode: fieldItem.masked ? TextInput.Password : TextInput.Normal
                        passwordCharacter: "•"
                        inputMethodHints: fieldItem.inputHints
                        onTextEdited: form.setText(fieldItem.index, text)
                    }
                    Text {
                        objectName: "hint"
                        horizontalAlignment: Text.AlignLeft
                        Layout.fillWidth: true
                        visible: fieldItem.errorText.length === 0
                        textFormat: Text.PlainText
                        text: fieldItem.description
                        wrapMode: Text.Wrap
                        color: AppTheme.colors.onSurfaceVariant
                        font.pixelSize: 12
                    }
                    Text {
                        objectName: "error"
                        visible: fieldItem.errorText.length > 0
                        textFormat: Text.PlainText
                        text: fieldItem.errorText
                        color: AppTheme.colors.error
                        font.pixelSize: 12
                    }
                }
            }

            RowLayout {
                spacing: 12
                IconTextButton {
                    objectName: "save"
                    text: "Save"
                    iconName: "save"
                    enabled: !form.saving
                    highlighted: true
                    onClicked: form.save(false)
                }
                IconTextButton {
                    objectName: "saveAndEnable"
                    visible: form.canEnable
                    text: "Save & Enable"
                    iconName: "power_settings_new"
                    enabled: !form.saving
                    onClicked: form.save(true)
                }
            }
        }
    }
}

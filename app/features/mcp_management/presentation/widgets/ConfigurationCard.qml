import QtQuick
import QtQuick.Layouts
import Zarn.Ui
import Zarn.McpManagement

// The debug mode's configuration card: the configuration document in the JSON editor, Load or
// Replace, Clear, the import of the shipped servers, and the counts of what is loaded. The text and
// every operation belong to the card's controller.
SectionCard {
    id: card

    required property ConfigurationCardController controller
    property string localeName: "en"
    property SnackBar messageBar: null

    signal clearRequested()

    objectName: "configuration_card"
    iconName: "description"
    title: McpTexts.text("configurationJson", card.localeName)
    trailing: Rectangle {
        objectName: "debug_badge"
        radius: 6
        color: "#FFE0B2"
        implicitWidth: badgeText.implicitWidth + 12
        implicitHeight: badgeText.implicitHeight + 4
        Text {
            id: badgeText
            anchors.centerIn: parent
            textFormat: Text.PlainText
            text: "DEBUG"
            color: "#E65100"
            font.pointSize: 10
            font.weight: Font.Bold
        }
    }

    Text {
        horizontalAlignment: Text.AlignLeft
        width: parent.width
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        text: "Paste an MCP Client configuration to register one or more servers. Any referenced inputs will be stored securely on this device."
        color: AppTheme.colors.onSurfaceVariant
        font.pixelSize: 13
    }

    EnhancedJsonEditor {
        id: editor
        objectName: "configuration_editor"
        width: parent.width
        initialJson: card.controller.text
        hintText: McpTexts.text("configurationHint", card.localeName)
        labelText: McpTexts.text("configurationJson", card.localeName)
        minLines: 6
        maxLines: 15
        messageBar: card.messageBar
        validator: function (text) { return card.controller.check(text); }
        templates: [
            JsonTemplate {
                name: "Basic Server"
                description: "Simple MCP server configuration"
                icon: "dns"
                json: card.controller.basicServerTemplate
            },
            JsonTemplate {
                name: "HTTP Server"
                description: "MCP server with HTTP transport"
                icon: "http"
                json: card.controller.httpServerTemplate
            },
            JsonTemplate {
                name: "Server with Inputs"
                description: "Server requiring API key input"
                icon: "vpn_key"
                json: card.controller.serverWithInputsTemplate
            },
            JsonTemplate {
                name: "Multiple Servers"
                description: "Configuration with multiple MCP servers"
                icon: "storage"
                json: card.controller.multipleServersTemplate
            }
        ]
        onJsonChanged: text => card.controller.setText(text)
    }

    Connections {
        target: card.controller
        function onEditorTextReplaced(text: string): void { editor.controller.replaceText(text); }
    }

    RowLayout {
        width: parent.width
        spacing: 12
        PrimaryButton {
            objectName: "load_configuration"
            Layout.fillWidth: true
            label: McpServersProvider.hasConfiguration ? "Replace Configuration" : "Load Configuration"
            icon: "save"
            loading: McpServersProvider.isConfigLoading
            actionEnabled: !card.controller.importing
            onActivated: {
                // What the tree shows, also an edit made a moment ago, is what loads.
                editor.controller.flushPendingEdits();
                card.controller.load();
            }
        }
        SecondaryButton {
            objectName: "clear_configuration"
            Layout.fillWidth: true
            label: "Clear Configuration"
            icon: "delete_sweep"
            loading: McpServersProvider.isConfigLoading
            actionEnabled: McpServersProvider.hasConfiguration && !card.controller.importing
            onActivated: card.clearRequested()
        }
    }

    SecondaryButton {
        objectName: "load_bundled"
        buttonWidth: parent.width
        label: "Load Bundled Servers"
        icon: "inventory"
        loading: card.controller.importing
        actionEnabled: !McpServersProvider.isConfigLoading
        onActivated: card.controller.importBundled()
    }

    Text {
        objectName: "configuration_counts"
        horizontalAlignment: Text.AlignLeft
        visible: McpServersProvider.hasConfiguration
        width: parent.width
        textFormat: Text.PlainText
        text: card.controller.countsLine
        color: AppTheme.colors.onSurfaceVariant
        font.pixelSize: 13
    }
}

import QtQuick
import Zarn.Ui
import Zarn.McpManagement

// Outside debug mode, while nothing is configured: one button that loads the shipped servers.
SectionCard {
    id: card

    required property ConfigurationCardController controller

    objectName: "quick_setup_card"
    iconName: "rocket_launch"
    title: "Quick Setup"

    Text {
        horizontalAlignment: Text.AlignLeft
        width: parent.width
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        text: "Get started quickly by loading the bundled MCP servers. These pre-configured servers provide organization tools, file management, and more."
        color: AppTheme.colors.onSurfaceVariant
        font.pixelSize: 13
    }

    PrimaryButton {
        objectName: "quick_load_bundled"
        buttonWidth: parent.width
        label: "Load Bundled Servers"
        icon: "inventory"
        loading: McpServersProvider.isConfigLoading || card.controller.importing
        onActivated: card.controller.importBundled()
    }
}

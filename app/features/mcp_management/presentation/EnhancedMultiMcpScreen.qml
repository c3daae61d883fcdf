import QtQuick
import Zarn.Ui
import Zarn.McpManagement

// The MCP servers page ("/settings/mcp").
PlaceholderScreen {
    title: "MCP Servers"
    showBack: true
}

import QtQuick
import Zarn.Ui
import Zarn.McpManagement

// The MCP tester ("/mcp-tester").
PlaceholderScreen {
    title: "MCP Tester"
    showBack: true
}

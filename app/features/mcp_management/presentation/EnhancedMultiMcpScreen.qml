import QtQuick
import Zarn

// The MCP servers page ("/settings/mcp").
PlaceholderScreen {
    title: "MCP Servers"
    showBack: true
}

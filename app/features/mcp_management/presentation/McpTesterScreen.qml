import QtQuick
import Zarn

// The MCP tester ("/mcp-tester").
PlaceholderScreen {
    title: "MCP Tester"
    showBack: true
}

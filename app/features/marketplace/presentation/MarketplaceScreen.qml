import QtQuick
import Zarn

// The MCP marketplace ("/settings/marketplace").
PlaceholderScreen {
    title: "MCP Marketplace"
    showBack: true
}

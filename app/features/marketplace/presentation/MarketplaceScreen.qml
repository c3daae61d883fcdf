import QtQuick
import Zarn.Ui
import Zarn.Marketplace

// The MCP marketplace ("/settings/marketplace").
PlaceholderScreen {
    title: "MCP Marketplace"
    showBack: true
}

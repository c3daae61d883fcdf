import QtQuick
import Zarn

// The API keys and backend accounts page ("/settings/api-keys").
PlaceholderScreen {
    title: "API Keys"
    showBack: true
}

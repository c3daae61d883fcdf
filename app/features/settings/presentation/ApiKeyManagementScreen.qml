import QtQuick
import Zarn.Ui
import Zarn.Settings

// The API keys and backend accounts page ("/settings/api-keys").
PlaceholderScreen {
    title: "API Keys"
    showBack: true
}

import QtQuick
import Zarn.Ui
import Zarn.Settings

// The system prompt page ("/settings/system-prompt").
PlaceholderScreen {
    title: "System Prompt"
    showBack: true
}

import QtQuick
import Zarn

// The system prompt page ("/settings/system-prompt").
PlaceholderScreen {
    title: "System Prompt"
    showBack: true
}

import QtQuick
import Zarn

// The voice settings page ("/settings/voice").
PlaceholderScreen {
    title: "Voice Settings"
    showBack: true
}

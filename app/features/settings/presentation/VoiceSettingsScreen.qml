import QtQuick
import Zarn.Ui
import Zarn.Settings

// The voice settings page ("/settings/voice").
PlaceholderScreen {
    title: "Voice Settings"
    showBack: true
}

import QtQuick
import Zarn.Ui
import Zarn.Settings

// The summary settings page ("/settings/summary").
PlaceholderScreen {
    title: "Summary Settings"
    showBack: true
}

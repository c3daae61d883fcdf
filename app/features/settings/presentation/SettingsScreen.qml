import QtQuick
import Zarn.Ui
import Zarn.Settings

// The settings home ("/settings").
PlaceholderScreen {
    title: "Settings"
    showBack: true
}

import QtQuick
import Zarn

// The settings home ("/settings").
PlaceholderScreen {
    title: "Settings"
    showBack: true
}

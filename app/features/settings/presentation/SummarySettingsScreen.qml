import QtQuick
import Zarn

// The summary settings page ("/settings/summary").
PlaceholderScreen {
    title: "Summary Settings"
    showBack: true
}

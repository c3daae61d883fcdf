import QtQuick
import Zarn.Ui
import Zarn.Diagnostics

// The backend diagnostics page ("/debug/backend").
PlaceholderScreen {
    title: "Backend Test"
    showBack: true
}

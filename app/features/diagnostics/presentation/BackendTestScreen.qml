import QtQuick
import Zarn

// The backend diagnostics page ("/debug/backend").
PlaceholderScreen {
    title: "Backend Test"
    showBack: true
}

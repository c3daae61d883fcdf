import QtQuick
import Zarn

// The project creation wizard ("/projects/create").
PlaceholderScreen {
    title: "Create Project"
    showBack: true
}

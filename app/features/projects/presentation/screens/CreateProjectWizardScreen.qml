import QtQuick
import Zarn.Ui
import Zarn.Projects

// The project creation wizard ("/projects/create").
PlaceholderScreen {
    title: "Create Project"
    showBack: true
}

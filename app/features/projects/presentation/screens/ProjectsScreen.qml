import QtQuick
import Zarn.Ui
import Zarn.Projects

// The project list ("/projects").
PlaceholderScreen {
    title: "Projects"
}

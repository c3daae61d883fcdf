import QtQuick
import Zarn

// The project list ("/projects").
PlaceholderScreen {
    title: "Projects"
}

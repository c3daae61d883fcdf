import QtQuick
import Zarn

// A project's page ("/projects/:id"); `argument` is the project id.
PlaceholderScreen {
    title: "Project"
    body: "Project " + argument
    showBack: true
}

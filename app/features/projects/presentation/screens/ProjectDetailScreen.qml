import QtQuick
import Zarn.Ui
import Zarn.Projects

// A project's page ("/projects/:id"); `argument` is the project id.
PlaceholderScreen {
    title: "Project"
    body: "Project " + argument
    showBack: true
}

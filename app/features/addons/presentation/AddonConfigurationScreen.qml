import QtQuick
import Zarn.Ui
import Zarn.Addons

// An add-on's configuration ("/settings/addons/config/:id"); `argument` is the add-on id.
PlaceholderScreen {
    title: "Addon Configuration"
    body: "Addon " + argument
    showBack: true
}

import QtQuick
import Zarn.Ui
import Zarn.Addons

// The add-ons page ("/addons").
PlaceholderScreen {
    title: "Add-ons"
}

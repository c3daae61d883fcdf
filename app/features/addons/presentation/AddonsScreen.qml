import QtQuick
import Zarn

// The add-ons page ("/addons").
PlaceholderScreen {
    title: "Add-ons"
}

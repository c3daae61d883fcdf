import QtQuick
import Zarn.Ui

// The files page ("/files"): a placeholder.
PlaceholderScreen {
    objectName: "filesScreen"
    title: "Files"
    body: "Files Screen"
}

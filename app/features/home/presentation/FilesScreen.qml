import QtQuick
import Zarn.Ui
import Zarn.Home

// The files page ("/files").
PlaceholderScreen {
    title: "Files"
}

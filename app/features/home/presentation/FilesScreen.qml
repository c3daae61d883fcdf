import QtQuick
import Zarn

// The files page ("/files").
PlaceholderScreen {
    title: "Files"
}

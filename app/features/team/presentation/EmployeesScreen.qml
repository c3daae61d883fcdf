import QtQuick
import Zarn

// The team list ("/team").
PlaceholderScreen {
    title: "Team"
}

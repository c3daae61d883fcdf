import QtQuick
import Zarn.Ui
import Zarn.Team

// The team list ("/team").
PlaceholderScreen {
    title: "Team"
}

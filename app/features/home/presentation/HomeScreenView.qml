import QtQuick
import QtQuick.Controls
import Zarn.Ui
import Zarn.Home

// The home page ("/"): the "ZARN" app bar with the theme button, the dashboard over a gradient in a
// centred scrolling column, the quick-action button at the bottom right.
RoutePage {
    id: screen

    objectName: "homeScreen"

    readonly property AppLocalizationsCatalogue texts: AppLocalizations.current

    Rectangle {
        id: background
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: AppTheme.dark ? "#0F172A" : "#F5F7FF" }
            GradientStop { position: 0.55; color: AppTheme.dark ? "#111827" : "#EEF2FB" }
            GradientStop { position: 1.0; color: AppTheme.dark ? "#1E1B2E" : "#F8F1FA" }
        }
    }

    Flickable {
        id: scroller
        objectName: "homeScroller"
        anchors.fill: parent
        topMargin: appBar.height
        contentWidth: width
        contentHeight: column.height + 96
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: column
            readonly property real sideMargin: scroller.width > 1100 ? 48 : 20
            x: Math.max(sideMargin, (scroller.width - width) / 2)
            width: Math.min(1200, scroller.width - 2 * sideMargin)
            topPadding: 16
            UpdateBanner {}
            DesktopDashboard {
                width: column.width
            }
        }
    }

    ModernAppBar {
        id: appBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: "ZARN"
        backdrop: scroller
        actions: [
            IconButton {
                objectName: "themeToggle"
                iconName: AppTheme.dark ? "light_mode" : "dark_mode"
                ToolTip.text: screen.texts.toggleTheme
                onClicked: ThemeModeProvider.toggleTheme()
            }
        ]
    }

    EnhancedFab {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 24
    }
}

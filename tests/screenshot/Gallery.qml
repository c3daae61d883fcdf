import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn

// Every shared control on one page, for the screenshot test.
ApplicationWindow {
    id: window
    width: 900
    height: 760
    visible: true
    color: AppTheme.colors.surface
    LayoutMirroring.enabled: AppLocalizations.rightToLeft
    LayoutMirroring.childrenInherit: true

    Item {
        id: page
        anchors.fill: parent

        // Something colourful to blur behind the glass and the bar.
        Rectangle {
            id: backdrop
            anchors.fill: parent
            color: AppTheme.colors.surface
            Repeater {
                model: 6
                Rectangle {
                    required property int index
                    x: 40 + index * 140
                    y: index % 2 === 0 ? 10 : 330
                    width: 110; height: 110; radius: 55
                    color: [AppTheme.colors.primary, AppTheme.colors.secondary, AppTheme.colors.tertiary,
                            AppTheme.colors.error, AppTheme.colors.primaryContainer, AppTheme.colors.tertiaryContainer][index]
                }
            }
        }

        ModernAppBar {
            id: bar
            width: parent.width
            title: "ZARN"
            backdrop: backdrop
            leading: IconButton { iconName: "arrow_back" }
            actions: [
                IconButton { iconName: AppTheme.dark ? "light_mode" : "dark_mode" },
                IconButton { iconName: "settings_outlined" }
            ]
        }

        ColumnLayout {
            anchors.top: bar.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: 24
            spacing: 20

            Text {
                text: AppLocalizations.current.settings + " · " + AppLocalizations.current.cancel + " · "
                      + AppLocalizations.current.retry + " 🙂"
                color: AppTheme.colors.onSurface
                font.pixelSize: 22
                font.weight: 600
            }

            RowLayout {
                spacing: 16
                PrimaryButton { label: AppLocalizations.current.ok; icon: "check" }
                PrimaryButton { label: "Saving"; loading: true }
                PrimaryButton { label: "Disabled"; actionEnabled: false }
                PrimaryButton { label: "Wide"; buttonWidth: 200 }
            }
            RowLayout {
                spacing: 16
                SecondaryButton { label: AppLocalizations.current.retry; icon: "refresh" }
                SecondaryButton { label: "Loading"; loading: true }
                SecondaryButton { label: "Disabled"; actionEnabled: false }
            }

            RowLayout {
                spacing: 24
                GlassContainer {
                    Layout.preferredWidth: 260; Layout.preferredHeight: 120
                    padding: 16
                    backdrop: backdrop
                    blur: 10
                    fillOpacity: 0.35
                    shadows: [AppTheme.boxShadow(Qt.rgba(0, 0, 0, 0.2), 0, 4, 12)]
                    Column {
                        spacing: 6
                        Text { text: "Glass"; color: AppTheme.colors.onSurface; font.pixelSize: 18; font.weight: 600 }
                        Text { text: AppLocalizations.current.arguments; color: AppTheme.colors.onSurfaceVariant; font.pixelSize: 14 }
                    }
                }
                GlassContainer {
                    Layout.preferredWidth: 260; Layout.preferredHeight: 120
                    padding: 16
                    backdrop: backdrop
                    gradient: [AppTheme.alpha(AppTheme.colors.primary, 0.25), AppTheme.alpha(AppTheme.colors.tertiary, 0.25)]
                    Text { text: "Gradient glass"; color: AppTheme.colors.onSurface; font.pixelSize: 18; font.weight: 600 }
                }
                LoadingIndicator { message: "Loading…" }
            }

            Rectangle {
                Layout.fillWidth: true
                height: 120
                radius: 28
                color: AppTheme.colors.surfaceContainerHigh
                Column {
                    anchors.fill: parent
                    anchors.margins: 20
                    spacing: 8
                    Row {
                        spacing: 8
                        Icon { name: "error_outline"; color: AppTheme.colors.error }
                        Text { text: "Error"; color: AppTheme.colors.onSurface; font.pixelSize: 24; font.weight: 600 }
                    }
                    Text { text: "The server did not answer."; color: AppTheme.colors.onSurfaceVariant; font.pixelSize: 14 }
                }
            }
        }
    }

    // The confirmation dialog, open, for its own shot.
    function openDialog() {
        return ConfirmationDialog.show(page, "Delete server", "The server and its settings will be removed.", "Delete", true, "");
    }
}

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Zarn

// The root view: binds the theme in force and the interface language (locale and direction).
// Until the router lands it shows one placeholder page.
ApplicationWindow {
    id: root

    property var supportedLocales: ["en", "ar", "fr"]

    title: "ZARN"
    width: 1280
    height: 720
    visible: true

    locale: AppLocalizations.locale
    color: AppTheme.colors.surface

    Material.theme: AppTheme.dark ? Material.Dark : Material.Light
    Material.primary: AppTheme.colors.primary
    Material.accent: AppTheme.colors.primary
    Material.background: AppTheme.colors.surface
    Material.foreground: AppTheme.colors.onSurface

    // Right to left while Arabic is current, for every control below.
    LayoutMirroring.enabled: AppLocalizations.rightToLeft
    LayoutMirroring.childrenInherit: true

    Page {
        anchors.fill: parent
        background: Rectangle { color: AppTheme.colors.surface }

        Label {
            anchors.centerIn: parent
            text: "ZARN"
            color: AppTheme.colors.onSurface
            font.pixelSize: 32
        }
    }
}

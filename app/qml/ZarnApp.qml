import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
// Zarn.Ui only: importing Zarn would load every feature module before the first page.
import Zarn.Ui

// The root view: binds the router (its root navigator), the theme in force and the interface
// language (locale and direction).
ApplicationWindow {
    id: root

    readonly property list<string> supportedLocales: ["en", "ar", "fr"]

    title: "ZARN"
    width: 1280
    height: 720
    visible: true

    // Qt 6.4's qmllint knows no QML type for QLocale, so it cannot check this binding.
    locale: AppLocalizations.locale // qmllint disable type
    color: AppTheme.colors.surface
    // The window's colour is the background already: the style's background item, of the same colour,
    // would fill the whole window a second time in every frame (without a GPU, a few % of a core at
    // a spinner's 20 frames a second).
    background: null

    Material.theme: AppTheme.dark ? Material.Dark : Material.Light
    Material.primary: AppTheme.colors.primary
    Material.accent: AppTheme.colors.primary
    Material.background: AppTheme.colors.surface
    Material.foreground: AppTheme.colors.onSurface

    // Right to left while Arabic is current, for every control below.
    LayoutMirroring.enabled: AppLocalizations.rightToLeft
    LayoutMirroring.childrenInherit: true

    PageNavigator {
        id: rootNavigator
        objectName: "rootNavigator"
        anchors.fill: parent
        pages: RouterProvider ? RouterProvider.rootPages : []
    }
}

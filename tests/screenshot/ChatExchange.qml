import QtQuick
import QtQuick.Controls
import Zarn

// The chat screen over the application's real state entries (context properties set by the test).
ApplicationWindow {
    width: 1100
    height: 1000
    visible: true
    color: AppTheme.colors.surface
    locale: AppLocalizations.locale
    LayoutMirroring.enabled: AppLocalizations.rightToLeft
    LayoutMirroring.childrenInherit: true

    ChatScreen {
        objectName: "chatScreen"
        anchors.fill: parent
    }
}

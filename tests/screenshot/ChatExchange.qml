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

    // The chat page as the application's navigator shows it: made from script when the person comes
    // to it, destroyed when they leave for another page.
    Item {
        id: pages
        objectName: "pages"
        anchors.fill: parent
        property Item page: null

        Component {
            id: chatPage
            ChatScreen {
                objectName: "chatScreen"
                anchors.fill: parent
            }
        }
        function leave(): void {
            if (page)
                page.destroy();
            page = null;
        }
        function enter(): void {
            page = chatPage.createObject(pages) as Item;
        }
        Component.onCompleted: enter()
    }
}

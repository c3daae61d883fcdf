import QtQuick
import Zarn.Ui
import Zarn.Home

// The dashboard for the signed-in state: a spinner while the key is looked up, then the content; a
// failed look-up shows the signed-out content.
Item {
    id: dashboard

    objectName: "desktopDashboard"
    // Set once the key's look-up has been asked for, so no content is built before.
    property bool asked: false

    implicitHeight: content.item ? content.implicitHeight : 120
    height: implicitHeight

    Component.onCompleted: {
        AuthStateProvider.load();
        asked = true;
    }

    Spinner {
        objectName: "authLoading"
        anchors.centerIn: parent
        visible: !content.item
        size: 32
        color: AppTheme.colors.primary
    }

    Loader {
        id: content
        width: dashboard.width
        active: dashboard.asked && !AuthStateProvider.loading
        sourceComponent: Component {
            DashboardContent {
                isSignedIn: AuthStateProvider.authenticated
            }
        }
    }
}

import QtQuick
import Zarn.Ui
import Zarn.Home

// The dashboard: the greeting and host line, the project strip and pending tasks when signed in,
// the health monitor always.
Column {
    id: content

    property bool isSignedIn: false

    objectName: "dashboardContent"
    spacing: 28
    bottomPadding: 96

    Component.onCompleted: SystemInfoProvider.load()

    Column {
        width: content.width
        spacing: 6
        Text {
            objectName: "dashboardTitle"
            horizontalAlignment: Text.AlignLeft
            width: parent.width
            textFormat: Text.PlainText
            text: content.isSignedIn ? "Welcome to your Workspace" : "System Control Center"
            color: AppTheme.colors.onSurface
            font.pixelSize: 32
            font.weight: Font.Bold
            wrapMode: Text.Wrap
        }
        Text {
            objectName: "hostLine"
            horizontalAlignment: Text.AlignLeft
            width: parent.width
            visible: SystemInfoProvider.view === SystemInfoProvider.Data
            textFormat: Text.PlainText
            text: SystemInfoProvider.hostLine
            color: AppTheme.colors.onSurfaceVariant
            font.pixelSize: 15
            elide: Text.ElideRight
        }
    }

    Loader {
        width: content.width
        active: content.isSignedIn
        visible: active
        sourceComponent: Component {
            ProjectsSection {}
        }
    }

    HealthMonitor {
        width: content.width
    }

    Loader {
        width: content.width
        active: content.isSignedIn
        visible: active
        sourceComponent: Component {
            PendingTasksSection {}
        }
    }
}

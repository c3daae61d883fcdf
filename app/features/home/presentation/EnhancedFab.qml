pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Zarn.Ui

// The quick-action button: a round plus that turns into a cross and opens six shortcuts above it.
// Every shortcut closes the menu first, then navigates.
Column {
    id: fab

    property bool expanded: false
    // 0 collapsed, 1 expanded; runs for 300 ms either way.
    property real progress: expanded ? 1 : 0
    Behavior on progress {
        NumberAnimation { duration: 300 }
    }

    // Label, icon, location and the message the destination shows.
    readonly property var actions: [
        { key: "settings", label: "Settings", icon: "settings", location: "/settings", message: "" },
        { key: "mcp", label: "MCP Servers", icon: "dns", location: "/settings/mcp", message: "" },
        { key: "marketplace", label: "Marketplace", icon: "storefront", location: "/settings/marketplace", message: "" },
        { key: "addTask", label: "Add Task", icon: "add_task", location: "/projects", message: "Select a project to add a task" },
        { key: "newProject", label: "New Project", icon: "create_new_folder", location: "/projects", message: "Use the + button to create a project" },
        { key: "newChat", label: "New Chat", icon: "chat", location: "/chat", message: "" }
    ]

    function toggle(): void {
        expanded = !expanded;
    }
    function run(location: string, message: string): void {
        toggle();
        RouterProvider.go(location);
        if (message.length > 0)
            AppSnackBar.show(message, 2000);
    }

    objectName: "quickActions"
    spacing: 12

    Repeater {
        model: fab.expanded ? fab.actions : []
        Row {
            id: item
            required property var modelData
            anchors.right: parent.right
            spacing: 12
            layoutDirection: Qt.LeftToRight
            scale: 0
            transformOrigin: Item.Right
            Component.onCompleted: scale = 1
            Behavior on scale {
                NumberAnimation { duration: 300; easing.type: Easing.OutBack }
            }

            GlassContainer {
                anchors.verticalCenter: parent.verticalCenter
                width: label.implicitWidth + 24
                height: label.implicitHeight + 12
                radius: 10
                fillOpacity: AppTheme.dark ? 0.35 : 0.8
                Text {
                    id: label
                    anchors.centerIn: parent
                    textFormat: Text.PlainText
                    text: String(item.modelData.label)
                    color: AppTheme.colors.onSurface
                    font.pixelSize: 13
                    font.weight: Font.Medium
                }
            }
            RoundButton {
                objectName: "quickAction_" + String(item.modelData.key)
                implicitWidth: 44
                implicitHeight: 44
                Accessible.name: String(item.modelData.label)
                Material.background: AppTheme.colors.secondaryContainer
                contentItem: Icon {
                    name: String(item.modelData.icon)
                    size: 22
                    color: AppTheme.colors.onSecondaryContainer
                }
                onClicked: fab.run(String(item.modelData.location), String(item.modelData.message))
            }
        }
    }

    RoundButton {
        id: main
        objectName: "quickActionsButton"
        anchors.right: parent.right
        implicitWidth: 60
        implicitHeight: 60
        Accessible.name: "Quick actions"
        Material.background: AppTheme.colors.primary
        contentItem: Icon {
            name: "add"
            size: 28
            color: AppTheme.colors.onPrimary
            rotation: 45 * fab.easedProgress
        }
        onClicked: fab.toggle()
    }

    // The plus turns along an ease-in-out curve.
    readonly property real easedProgress: progress < 0.5 ? 2 * progress * progress : 1 - Math.pow(-2 * progress + 2, 2) / 2
}

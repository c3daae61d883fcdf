import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui
import Zarn.McpTester

// The MCP tester ("/mcp-tester"): connection form or the connected server's panels, and the log.
// Leaving the page resets the tester, which also closes its connection.
RoutePage {
    id: screen

    objectName: "mcpTesterScreen"
    Component.onDestruction: McpTesterProvider.reset()

    ModernAppBar {
        id: appBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: "MCP Server Tester"
        leading: backButton
        actions: [
            IconButton {
                objectName: "newConfiguration"
                iconName: "refresh"
                ToolTip.text: "New configuration"
                onClicked: McpTesterProvider.reset()
            },
            IconButton {
                objectName: "clearLogs"
                iconName: "cleaning_services"
                ToolTip.text: "Clear logs"
                onClicked: McpTesterProvider.clearLogs()
            }
        ]
    }
    IconButton {
        id: backButton
        objectName: "back"
        iconName: "arrow_back"
        ToolTip.text: "Back"
        onClicked: {
            if (!RouterProvider.pop())
                RouterProvider.go("/settings");
        }
    }

    Flickable {
        id: body
        objectName: "testerBody"
        anchors.top: appBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        contentWidth: width
        contentHeight: content.implicitHeight + 32
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: content
            x: 16
            y: 16
            width: body.width - 32
            spacing: 16

            // Made afresh for each disconnected layout: "New configuration" brings an empty form.
            Loader {
                active: !McpTesterProvider.isConnected
                visible: active
                Layout.fillWidth: true
                sourceComponent: ConnectionFormWidget {}
            }
            ServerInfoWidget {
                visible: McpTesterProvider.isConnected && McpTesterProvider.hasServerInfo
                Layout.fillWidth: true
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 1
                color: AppTheme.colors.outlineVariant
            }
            // Tools and execution side by side: 900 wide and centred in a wide window.
            RowLayout {
                id: toolRow
                visible: McpTesterProvider.isConnected
                Layout.preferredWidth: screen.width > 900 ? Math.min(900, content.width) : content.width
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredHeight: 400
                spacing: 16
                Item {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.fillHeight: true
                    ToolsListWidget {
                        anchors.fill: parent
                        visible: McpTesterProvider.tools.count > 0
                    }
                }
                Item {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.fillHeight: true
                    // The arguments typed live as long as the connected layout.
                    Loader {
                        anchors.fill: parent
                        active: McpTesterProvider.isConnected
                        visible: McpTesterProvider.hasSelectedTool
                        sourceComponent: ToolExecutionWidget {}
                    }
                }
            }
            Rectangle {
                visible: McpTesterProvider.isConnected
                Layout.fillWidth: true
                implicitHeight: 1
                color: AppTheme.colors.outlineVariant
            }
            TestLogsWidget {
                Layout.fillWidth: true
                Layout.preferredHeight: 300
                onCopied: notice.show("Logs copied to clipboard", false, 4000)
            }
        }
    }

    SnackBar {
        id: notice
        objectName: "notice"
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        anchors.horizontalCenter: parent.horizontalCenter
    }
}

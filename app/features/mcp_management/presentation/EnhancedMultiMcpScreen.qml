pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui
import Zarn.McpManagement

// The MCP servers page ("/settings/mcp"): configured servers with their connections, the summary and
// what the connected servers offer. Every action goes through McpServersProvider.
RoutePage {
    id: screen

    readonly property string localeName: AppLocalizations.localeName
    // Read again whenever the setting changes: the configuration card or the quick setup.
    readonly property bool debugMode: DebugModeProvider.state
    function t(key: string): string { return McpTexts.text(key, screen.localeName) }

    objectName: "mcp_servers_screen"
    color: AppTheme.colors.surface
    LayoutMirroring.enabled: AppLocalizations.rightToLeft
    LayoutMirroring.childrenInherit: true

    ModernAppBar {
        id: appBar
        z: 2
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: screen.t("title")
        leading: backButton
        backdrop: page
        actions: [
            IconButton {
                objectName: "marketplace"
                iconName: "storefront"
                ToolTip.text: "Marketplace"
                onClicked: RouterProvider.go("/settings/marketplace")
            },
            IconButton {
                objectName: "refresh_tools"
                visible: McpServersProvider.hasConfiguration
                enabled: !McpServersProvider.isLoadingTools
                iconName: "refresh"
                ToolTip.text: "Refresh Tools"
                onClicked: McpServersProvider.startRefresh()
            },
            IconButton {
                objectName: "disconnect_all"
                visible: McpServersProvider.connectedCount > 0
                iconName: "clear_all"
                ToolTip.text: "Disconnect All"
                onClicked: disconnectAllDialog.open()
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
        id: page
        objectName: "mcp_page"
        anchors.fill: parent
        anchors.topMargin: appBar.height
        contentHeight: body.implicitHeight + 48
        // Always scrollable, so a short page can still be pulled down.
        boundsBehavior: Flickable.DragOverBounds
        boundsMovement: Flickable.StopAtBounds
        flickableDirection: Flickable.VerticalFlick

        // Pull to refresh: dragging past the top by this much and letting go refreshes the tools.
        readonly property real pullDistance: 72
        property bool refreshing: false
        onDragEnded: {
            if (page.verticalOvershoot < -page.pullDistance && !page.refreshing) {
                page.refreshing = true;
                McpServersProvider.refreshThen(() => { page.refreshing = false; });
            }
        }

        Spinner {
            objectName: "pull_indicator"
            visible: page.refreshing || page.verticalOvershoot < -8
            opacity: page.refreshing ? 1 : Math.min(1, -page.verticalOvershoot / page.pullDistance)
            anchors.horizontalCenter: parent.horizontalCenter
            y: 8 - page.verticalOvershoot / 2
            color: AppTheme.colors.primary
        }

        ColumnLayout {
            id: body
            x: (page.width - width) / 2
            y: 16 + (page.refreshing ? 40 : 0)
            width: Math.min(page.width - 32, 960)
            spacing: 16

            // The configuration card (debug mode) or quick setup (nothing configured), then the
            // secure inputs.
            ColumnLayout {
                id: configurationSlot
                objectName: "configuration_slot"
                Layout.fillWidth: true
                spacing: 16
                ConfigurationCard {
                    visible: screen.debugMode
                    Layout.fillWidth: true
                    controller: configuration
                    localeName: screen.localeName
                    messageBar: messageBar
                    onClearRequested: {
                        clearDialog.deleteInputs = false;
                        clearDialog.open();
                    }
                }
                QuickSetupCard {
                    visible: !screen.debugMode && !McpServersProvider.hasConfiguration
                    Layout.fillWidth: true
                    controller: configuration
                }
                SecureInputsCard {
                    Layout.fillWidth: true
                    inputs: secureInputs
                }
            }

            SectionCard {
                objectName: "configured_servers"
                Layout.fillWidth: true
                iconName: "storage"
                title: "Configured Servers"
                trailing: IconButton {
                    objectName: "add_server"
                    iconName: "add_circle"
                    ToolTip.text: "Add Server"
                    onClicked: editDialog.openAdd()
                }
                Text {
                    visible: McpServersProvider.serverCount === 0
                    textFormat: Text.PlainText
                    text: McpServersProvider.hasConfiguration ? "No servers found in the configuration."
                                                             : "Load a configuration to register MCP servers."
                    color: AppTheme.colors.onSurfaceVariant
                }
                Button {
                    objectName: "add_new_server"
                    visible: McpServersProvider.serverCount === 0
                    width: parent.width
                    highlighted: true
                    text: "Add New Server"
                    onClicked: editDialog.openAdd()
                }
                Repeater {
                    model: McpServersProvider.servers
                    delegate: ServerCard {
                        width: parent ? parent.width : 0
                        localeName: screen.localeName
                        onEditRequested: id => editDialog.openEdit(id)
                        onDeleteRequested: (id, name) => {
                            deleteDialog.serverId = id;
                            deleteDialog.serverName = name;
                            deleteDialog.open();
                        }
                    }
                }
                Button {
                    objectName: "add_another_server"
                    visible: McpServersProvider.serverCount > 0
                    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
                    flat: true
                    text: "Add Another Server"
                    onClicked: editDialog.openAdd()
                }
            }

            // Error banner.
            Rectangle {
                objectName: "error_banner"
                visible: McpServersProvider.hasError
                Layout.fillWidth: true
                implicitHeight: errorRow.implicitHeight + 24
                radius: 12
                color: AppTheme.colors.errorContainer
                RowLayout {
                    id: errorRow
                    anchors.fill: parent
                    anchors.margins: 12
                    Icon { Layout.alignment: Qt.AlignTop; name: "error_outline"; size: 20; color: AppTheme.colors.onErrorContainer }
                    Text {
                        objectName: "error_text"
                        horizontalAlignment: Text.AlignLeft
                        Layout.fillWidth: true
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        text: McpServersProvider.error
                        color: AppTheme.colors.onErrorContainer
                    }
                    IconButton {
                        objectName: "dismiss_error"
                        Layout.alignment: Qt.AlignTop
                        iconName: "close"
                        iconColor: AppTheme.colors.onErrorContainer
                        ToolTip.text: "Dismiss"
                        onClicked: McpServersProvider.dismissError()
                    }
                }
            }

            SectionCard {
                objectName: "connection_summary"
                Layout.fillWidth: true
                iconName: "settings_ethernet"
                title: "Connection Summary"
                Row {
                    id: counters
                    width: parent.width
                    Repeater {
                        model: [
                            { label: "Connected", value: McpServersProvider.connectedCount, green: McpServersProvider.connectedCount > 0 },
                            { label: "Total Servers", value: McpServersProvider.serverCount, green: false },
                            { label: "Tools", value: McpServersProvider.toolCount, green: false },
                            { label: "Resources", value: McpServersProvider.resourceCount, green: false },
                            { label: "Prompts", value: McpServersProvider.promptCount, green: false }
                        ]
                        delegate: Column {
                            id: counter
                            required property var modelData
                            width: counters.width / 5
                            Text {
                                objectName: "count_" + counter.modelData.label
                                anchors.horizontalCenter: parent.horizontalCenter
                                textFormat: Text.PlainText
                                text: String(counter.modelData.value)
                                font.pixelSize: 24
                                font.weight: Font.Bold
                                color: counter.modelData.green ? "#2e7d32" : AppTheme.colors.primary
                            }
                            Text {
                                anchors.horizontalCenter: parent.horizontalCenter
                                textFormat: Text.PlainText
                                text: counter.modelData.label
                                font.pixelSize: 12
                                color: AppTheme.colors.onSurfaceVariant
                            }
                        }
                    }
                }
                Text {
                    visible: McpServersProvider.activeServerId.length > 0
                    textFormat: Text.PlainText
                    text: "Active Server: " + McpServersProvider.activeServerName
                    color: AppTheme.colors.onSurface
                }
            }

            SectionCard {
                objectName: "tools_card"
                Layout.fillWidth: true
                iconName: "build_circle"
                title: "Available Tools"
                Spinner { visible: McpServersProvider.isLoadingTools; anchors.horizontalCenter: parent.horizontalCenter; color: AppTheme.colors.primary }
                Text {
                    visible: !McpServersProvider.isLoadingTools
                    textFormat: Text.PlainText
                    text: McpServersProvider.toolCount > 0
                        ? McpTexts.toolsFound(McpServersProvider.tools.count, McpServersProvider.tools.serverCount)
                        : McpServersProvider.connectedCount === 0 ? "Connect to MCP servers to load tools."
                                                                  : "No tools reported by the connected servers."
                    color: AppTheme.colors.onSurfaceVariant
                }
                CatalogueList {
                    visible: !McpServersProvider.isLoadingTools && McpServersProvider.toolCount > 0
                    width: parent.width
                    kind: "tools"
                    model: McpServersProvider.tools
                }
            }

            SectionCard {
                objectName: "resources_card"
                Layout.fillWidth: true
                iconName: "folder_open"
                title: screen.t("resourcesHeader")
                Spinner { visible: McpServersProvider.isLoadingTools; anchors.horizontalCenter: parent.horizontalCenter; color: AppTheme.colors.primary }
                Text {
                    visible: !McpServersProvider.isLoadingTools
                    textFormat: Text.PlainText
                    text: McpServersProvider.resourceCount > 0
                        ? McpTexts.resourcesFound(McpServersProvider.resources.count, McpServersProvider.resources.serverCount, screen.localeName)
                        : McpServersProvider.connectedCount === 0 ? "Connect to MCP servers to load resources."
                                                                  : screen.t("resourcesEmpty")
                    color: AppTheme.colors.onSurfaceVariant
                }
                CatalogueList {
                    visible: !McpServersProvider.isLoadingTools && McpServersProvider.resourceCount > 0
                    width: parent.width
                    kind: "resources"
                    localeName: screen.localeName
                    model: McpServersProvider.resources
                    onViewResource: (serverId, uri, mimeType) => resourceDialog.show(serverId, uri, mimeType)
                }
            }

            SectionCard {
                objectName: "prompts_card"
                Layout.fillWidth: true
                iconName: "lightbulb"
                title: screen.t("promptsHeader")
                Spinner { visible: McpServersProvider.isLoadingTools; anchors.horizontalCenter: parent.horizontalCenter; color: AppTheme.colors.primary }
                Text {
                    visible: !McpServersProvider.isLoadingTools
                    textFormat: Text.PlainText
                    text: McpServersProvider.promptCount > 0
                        ? McpTexts.promptsFound(McpServersProvider.prompts.count, McpServersProvider.prompts.serverCount, screen.localeName)
                        : McpServersProvider.connectedCount === 0 ? "Connect to MCP servers to load prompts."
                                                                  : screen.t("promptsEmpty")
                    color: AppTheme.colors.onSurfaceVariant
                }
                CatalogueList {
                    visible: !McpServersProvider.isLoadingTools && McpServersProvider.promptCount > 0
                    width: parent.width
                    kind: "prompts"
                    localeName: screen.localeName
                    model: McpServersProvider.prompts
                    onExecutePrompt: (serverId, promptName) => promptDialog.show(serverId, promptName)
                }
            }
        }
    }

    ConfigurationCardController {
        id: configuration
        provider: McpServersProvider
        localeName: screen.localeName
        onNotice: (text, isError, isSuccess, durationMs) => {
            if (isSuccess)
                messageBar.showSuccess(text, durationMs);
            else
                messageBar.show(text, isError, durationMs);
        }
        onConfigurationError: text => {
            configurationErrorDialog.message = text;
            configurationErrorDialog.open();
        }
        onNodeRequired: (title, text) => {
            nodeDialog.title = title;
            nodeDialog.message = text;
            nodeDialog.open();
        }
    }
    SecureInputListModel {
        id: secureInputs
        provider: McpServersProvider
        onSaved: message => messageBar.show(message, false, 2000)
    }

    SnackBar {
        id: messageBar
        objectName: "mcp_message_bar"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        z: 5
    }

    AlertNoticeDialog {
        id: configurationErrorDialog
        objectName: "configuration_error_dialog"
        iconName: "error"
        title: screen.t("configurationErrorTitle")
    }
    AlertNoticeDialog {
        id: nodeDialog
        objectName: "node_dialog"
        iconName: "warning"
    }

    Dialog {
        id: clearDialog
        property bool deleteInputs: false
        objectName: "clear_dialog"
        width: Math.min(460, screen.width - 32)
        modal: true
        anchors.centerIn: Overlay.overlay
        title: screen.t("clearTitle")
        contentItem: Column {
            spacing: 12
            Text {
                horizontalAlignment: Text.AlignLeft
                width: parent.width
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                text: screen.t("clearText")
                color: AppTheme.colors.onSurface
            }
            CheckBox {
                objectName: "delete_inputs"
                width: parent.width
                text: "Also delete stored inputs (API keys, tokens, etc.)"
                checked: clearDialog.deleteInputs
                onToggled: clearDialog.deleteInputs = checked
            }
        }
        footer: DialogButtonBox {
            Button { text: screen.t("cancel"); onClicked: clearDialog.reject() }
            Button { objectName: "confirm_clear"; text: AppLocalizations.current.clear; onClicked: clearDialog.accept() }
        }
        onAccepted: configuration.clear(clearDialog.deleteInputs)
    }

    AddEditServerDialog {
        id: editDialog
        localeName: screen.localeName
    }
    PromptExecutionDialog {
        id: promptDialog
        localeName: screen.localeName
    }
    ResourceContentDialog {
        id: resourceDialog
        localeName: screen.localeName
    }

    Dialog {
        id: disconnectAllDialog
        objectName: "disconnect_all_dialog"
        width: Math.min(420, screen.width - 32)
        modal: true
        anchors.centerIn: Overlay.overlay
        title: screen.t("disconnectAllTitle")
        contentItem: Text {
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            text: screen.t("disconnectAllText")
            color: AppTheme.colors.onSurface
        }
        footer: DialogButtonBox {
            Button { text: screen.t("cancel"); onClicked: disconnectAllDialog.reject() }
            Button { objectName: "confirm_disconnect_all"; text: screen.t("disconnectAll"); onClicked: disconnectAllDialog.accept() }
        }
        onAccepted: McpServersProvider.disconnectAllServers()
    }

    Dialog {
        id: deleteDialog
        property string serverId
        property string serverName
        objectName: "delete_dialog"
        width: Math.min(420, screen.width - 32)
        modal: true
        anchors.centerIn: Overlay.overlay
        title: "Delete Server"
        contentItem: Text {
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            text: McpTexts.deleteQuestion(deleteDialog.serverName)
            color: AppTheme.colors.onSurface
        }
        footer: DialogButtonBox {
            Button { text: screen.t("cancel"); onClicked: deleteDialog.reject() }
            Button {
                objectName: "confirm_delete"
                text: "Delete"
                palette.buttonText: AppTheme.colors.error
                onClicked: deleteDialog.accept()
            }
        }
        onAccepted: McpServersProvider.deleteServer(deleteDialog.serverId)
    }
}

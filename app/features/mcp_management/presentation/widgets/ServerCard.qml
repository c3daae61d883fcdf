import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui
import Zarn.McpManagement

// One configured server: name, type and id, status, switch and menu, missing inputs, the last test,
// and the buttons its state allows.
Rectangle {
    id: card

    required property string serverId
    required property string name
    required property string type
    required property bool serverEnabled
    required property bool connected
    required property bool connecting
    required property bool disconnecting
    required property bool testing
    required property bool active
    required property string missingInputs
    required property bool hasTestResult
    required property bool testSuccess
    required property string testMessage
    required property int testLatency
    property string localeName: "en"

    signal editRequested(string serverId)
    signal deleteRequested(string serverId, string name)

    readonly property bool hasMissing: missingInputs.length > 0

    objectName: "server_card_" + serverId
    implicitHeight: column.implicitHeight + 24
    radius: 12
    color: active ? AppTheme.alpha(AppTheme.colors.primary, 0.05) : "transparent"
    border.width: active ? 2 : 1
    border.color: active ? AppTheme.colors.primary : AppTheme.colors.outlineVariant

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                RowLayout {
                    spacing: 6
                    Text {
                        horizontalAlignment: Text.AlignLeft
                        textFormat: Text.PlainText
                        text: card.name
                        color: AppTheme.colors.onSurface
                        font.pixelSize: AppTheme.text.bodyLarge.pixelSize
                        font.weight: Font.Bold
                        elide: Text.ElideRight
                        Layout.maximumWidth: column.width * 0.45
                    }
                    Rectangle {
                        visible: card.active
                        radius: 8
                        color: AppTheme.colors.primary
                        implicitWidth: activeText.implicitWidth + 12
                        implicitHeight: activeText.implicitHeight + 4
                        Text {
                            id: activeText
                            anchors.centerIn: parent
                            textFormat: Text.PlainText
                            text: "Active"
                            color: AppTheme.colors.onPrimary
                            font.pixelSize: 11
                            font.weight: Font.Bold
                        }
                    }
                }
                Text {
                    horizontalAlignment: Text.AlignLeft
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: "Type: " + card.type + " • ID: " + card.serverId
                    color: AppTheme.colors.onSurfaceVariant
                    font.pixelSize: 12
                    elide: Text.ElideRight
                }
            }
            // Connection status.
            Row {
                spacing: 6
                readonly property bool busy: card.connecting || card.disconnecting || card.testing
                Spinner {
                    visible: parent.busy
                    size: 14
                    color: AppTheme.colors.primary
                    anchors.verticalCenter: parent.verticalCenter
                }
                Icon {
                    visible: !parent.busy
                    name: card.connected ? "check_circle" : "cancel"
                    size: 18
                    color: card.connected ? AppTheme.colors.primary : AppTheme.colors.error
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    objectName: "status"
                    anchors.verticalCenter: parent.verticalCenter
                    textFormat: Text.PlainText
                    text: card.connecting ? "Connecting..." : card.disconnecting ? "Disconnecting..."
                        : card.testing ? "Testing..." : card.connected ? "Connected" : "Disconnected"
                    color: parent.busy || card.connected ? AppTheme.colors.primary : AppTheme.colors.error
                    font.pixelSize: 13
                    font.weight: parent.busy ? Font.Normal : Font.Medium
                }
            }
            Switch {
                objectName: "enabled_switch"
                checked: card.serverEnabled
                onToggled: McpServersProvider.setServerEnabled(card.serverId, checked)
            }
            IconButton {
                id: menuButton
                objectName: "more"
                iconName: "more_vert"
                ToolTip.text: "More actions"
                toolTipAllowed: !menu.visible
                onClicked: menu.open()
                Menu {
                    id: menu
                    y: menuButton.height
                    MenuItem {
                        objectName: "edit"
                        text: "Edit"
                        icon.name: "edit"
                        onTriggered: card.editRequested(card.serverId)
                    }
                    MenuItem {
                        objectName: "delete"
                        text: "Delete"
                        onTriggered: card.deleteRequested(card.serverId, card.name)
                    }
                }
            }
        }

        // Missing inputs.
        Rectangle {
            objectName: "missing_inputs"
            visible: card.hasMissing
            Layout.fillWidth: true
            implicitHeight: missingRow.implicitHeight + 12
            radius: 8
            color: AppTheme.colors.errorContainer
            Row {
                id: missingRow
                anchors.verticalCenter: parent.verticalCenter
                x: 8
                spacing: 6
                Icon { name: "warning"; size: 18; color: AppTheme.colors.error }
                Text {
                    textFormat: Text.PlainText
                    text: "Missing inputs: " + card.missingInputs
                    color: AppTheme.colors.error
                    font.pixelSize: 13
                }
            }
        }

        // The last test.
        Rectangle {
            objectName: "test_result"
            visible: card.hasTestResult
            Layout.fillWidth: true
            implicitHeight: testColumn.implicitHeight + 12
            radius: 8
            color: card.testSuccess ? AppTheme.colors.primaryContainer : AppTheme.colors.errorContainer
            Column {
                id: testColumn
                anchors.verticalCenter: parent.verticalCenter
                x: 8
                width: parent.width - 16
                spacing: 2
                Row {
                    spacing: 6
                    Icon {
                        name: card.testSuccess ? "check_circle" : "error"
                        size: 18
                        color: card.testSuccess ? AppTheme.colors.primary : AppTheme.colors.error
                    }
                    Text {
                        objectName: "test_message"
                        horizontalAlignment: Text.AlignLeft
                        textFormat: Text.PlainText
                        text: card.testMessage
                        width: testColumn.width - 24
                        wrapMode: Text.Wrap
                        color: card.testSuccess ? AppTheme.colors.primary : AppTheme.colors.error
                        font.pixelSize: 13
                    }
                }
                Text {
                    visible: card.testLatency >= 0
                    textFormat: Text.PlainText
                    text: card.testLatency + "ms"
                    color: AppTheme.colors.onSurfaceVariant
                    font.pixelSize: 12
                }
            }
        }

        // Buttons.
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            visible: (!card.connected && !card.connecting) || (card.connected && !card.disconnecting)
            Button {
                objectName: "connect"
                visible: !card.connected && !card.connecting
                Layout.fillWidth: true
                highlighted: true
                text: McpTexts.text("connect", card.localeName)
                icon.name: "link"
                enabled: !card.hasMissing && !card.testing
                onClicked: McpServersProvider.connectServer(card.serverId)
            }
            IconButton {
                objectName: "test"
                visible: !card.connected && !card.connecting
                iconName: "network_check"
                ToolTip.text: "Test Connection"
                enabled: !card.hasMissing && !card.testing && !card.disconnecting
                onClicked: McpServersProvider.testServer(card.serverId)
            }
            Button {
                objectName: "disconnect"
                visible: card.connected && !card.disconnecting
                Layout.fillWidth: true
                flat: true
                text: McpTexts.text("disconnect", card.localeName)
                onClicked: McpServersProvider.disconnectServer(card.serverId)
            }
            IconButton {
                objectName: "set_active"
                visible: card.connected && !card.disconnecting && !card.active
                iconName: "star_outline"
                ToolTip.text: "Set as Active"
                onClicked: McpServersProvider.makeActive(card.serverId)
            }
        }
    }
}

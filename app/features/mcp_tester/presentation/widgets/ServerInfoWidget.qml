pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui
import Zarn.McpTester

// What the connected server reported: name, version, protocol, connection time and its capabilities.
TesterCard {
    id: infoCard

    objectName: "serverInfo"
    title: "Server Information"
    iconName: "info"
    trailing: [
        Rectangle {
            objectName: "connectedBadge"
            height: 28
            width: badgeRow.implicitWidth + 20
            radius: 14
            color: AppTheme.alpha("#2E7D32", 0.12)
            Row {
                id: badgeRow
                anchors.centerIn: parent
                spacing: 4
                Icon {
                    name: "check_circle"
                    size: 16
                    color: "#2E7D32"
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    textFormat: Text.PlainText
                    text: "Connected"
                    color: "#2E7D32"
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        },
        Button {
            objectName: "disconnectButton"
            flat: true
            height: 28
            topPadding: 0
            bottomPadding: 0
            onClicked: McpTesterProvider.disconnectServer()
            contentItem: Row {
                spacing: 4
                Icon {
                    name: "cloud_off"
                    size: 16
                    color: AppTheme.colors.error
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    textFormat: Text.PlainText
                    text: "Disconnect"
                    color: AppTheme.colors.error
                    font.pixelSize: 12
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
    ]

    component InfoRow: RowLayout {
        id: row
        property string label
        property string value
        Layout.fillWidth: true
        spacing: 8
        Text {
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
            Layout.preferredWidth: 100
            text: row.label
            color: AppTheme.colors.onSurfaceVariant
            font.pixelSize: 13
        }
        TextEdit {
            horizontalAlignment: TextEdit.AlignLeft
            textFormat: TextEdit.PlainText
            objectName: "value_" + row.label
            Layout.fillWidth: true
            readOnly: true
            selectByMouse: true
            text: row.value
            color: AppTheme.colors.onSurface
            font.family: "monospace"
            font.pixelSize: 13
            wrapMode: TextEdit.Wrap
        }
    }

    component CapabilityBadge: Rectangle {
        id: badge
        property string label
        property string iconName
        property int count
        Layout.fillWidth: true
        implicitHeight: 76
        radius: 10
        color: AppTheme.alpha(AppTheme.colors.primary, 0.08)
        Column {
            anchors.centerIn: parent
            spacing: 2
            Icon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: badge.iconName
                size: 20
                color: AppTheme.colors.primary
            }
            Text {
                textFormat: Text.PlainText
                objectName: "count_" + badge.label
                anchors.horizontalCenter: parent.horizontalCenter
                text: String(badge.count)
                font.pixelSize: 20
                font.weight: Font.Bold
                color: AppTheme.colors.onSurface
            }
            Text {
                textFormat: Text.PlainText
                anchors.horizontalCenter: parent.horizontalCenter
                text: badge.label
                font.pixelSize: 11
                color: AppTheme.colors.onSurfaceVariant
            }
        }
    }

    InfoRow { label: "Name"; value: McpTesterProvider.serverName }
    InfoRow { label: "Version"; value: McpTesterProvider.serverVersion }
    InfoRow { label: "Protocol"; value: McpTesterProvider.serverProtocol }
    InfoRow {
        visible: McpTesterProvider.connectionTimeMs >= 0
        label: "Connection Time"
        value: McpTesterProvider.connectionTimeMs + "ms"
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: AppTheme.colors.outlineVariant
    }
    Text {
        textFormat: Text.PlainText
        text: "Capabilities"
        font.pixelSize: 14
        font.weight: Font.DemiBold
        color: AppTheme.colors.onSurface
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 12
        CapabilityBadge { label: "Tools"; iconName: "build"; count: McpTesterProvider.tools.count }
        CapabilityBadge { label: "Resources"; iconName: "folder"; count: McpTesterProvider.resourceCount }
        CapabilityBadge { label: "Prompts"; iconName: "chat"; count: McpTesterProvider.promptCount }
    }
}

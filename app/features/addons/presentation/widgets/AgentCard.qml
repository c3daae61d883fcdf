import QtQuick
import QtQuick.Layouts
import Zarn.Ui

// One agent: active mark, name, address and system; status and version at the end.
Rectangle {
    id: card

    required property string name
    required property bool active
    required property string statusText
    required property string ip
    required property string os
    required property string version

    readonly property color statusColor: active ? "#4CAF50" : "#9E9E9E"

    objectName: "agentCard"
    implicitHeight: row.implicitHeight + 24
    radius: 12
    color: AppTheme.colors.surface
    border.width: 1
    border.color: AppTheme.colors.outlineVariant

    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        spacing: 12

        Rectangle {
            implicitWidth: 40
            implicitHeight: 40
            radius: 20
            color: Qt.rgba(card.statusColor.r, card.statusColor.g, card.statusColor.b, 0.2)
            Icon {
                anchors.centerIn: parent
                name: card.active ? "check_circle" : "radio_button_unchecked"
                size: 22
                color: card.statusColor
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                objectName: "agentName"
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: card.name
                elide: Text.ElideRight
                color: AppTheme.colors.onSurface
                font.pixelSize: 15
                font.weight: Font.DemiBold
            }
            Text {
                objectName: "ip"
                visible: card.ip.length > 0
                textFormat: Text.PlainText
                text: "IP: " + card.ip
                color: AppTheme.colors.onSurfaceVariant
                font.pixelSize: 12
            }
            Text {
                objectName: "os"
                horizontalAlignment: Text.AlignLeft
                visible: card.os.length > 0
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: "OS: " + card.os
                elide: Text.ElideRight
                color: AppTheme.colors.onSurfaceVariant
                font.pixelSize: 12
            }
        }
        ColumnLayout {
            spacing: 4
            Rectangle {
                Layout.alignment: Qt.AlignRight
                radius: 6
                color: Qt.rgba(card.statusColor.r, card.statusColor.g, card.statusColor.b, 0.2)
                implicitWidth: statusLabel.implicitWidth + 12
                implicitHeight: statusLabel.implicitHeight + 4
                Text {
                    id: statusLabel
                    objectName: "status"
                    anchors.centerIn: parent
                    textFormat: Text.PlainText
                    text: card.statusText
                    color: card.statusColor
                    font.pixelSize: 11
                    font.weight: Font.Bold
                }
            }
            Text {
                objectName: "version"
                Layout.alignment: Qt.AlignRight
                visible: card.version.length > 0
                textFormat: Text.PlainText
                text: "v" + card.version
                color: AppTheme.colors.onSurfaceVariant
                font.pixelSize: 11
            }
        }
    }
}

pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui
import Zarn.McpManagement

// The tools, resources or prompts of the connected servers, grouped under each server's name.
ListView {
    id: list

    // "tools", "resources" or "prompts".
    property string kind: "tools"
    property string localeName: "en"

    signal viewResource(string serverId, string uri, string mimeType)
    signal executePrompt(string serverId, string promptName)

    // The body font, for names shown in it or in monospace.
    Text { id: fontProbe; visible: false; textFormat: Text.PlainText }

    interactive: false
    implicitHeight: contentHeight
    spacing: 0
    delegate: Item {
        id: row
        required property string serverId
        required property string name
        required property string uri
        required property string description
        required property string mimeType
        required property int argumentCount
        required property string serverName
        required property bool firstInGroup
        required property bool lastInGroup
        width: list.width
        implicitHeight: groupHeader.height + content.implicitHeight + 12 + (lastInGroup ? 12 : 0)

        // The group's server name above its first row.
        Text {
            id: groupHeader
            objectName: "group_" + row.serverId
            horizontalAlignment: Text.AlignLeft
            width: parent.width
            height: row.firstInGroup ? implicitHeight : 0
            visible: row.firstInGroup
            topPadding: 4
            bottomPadding: 4
            textFormat: Text.PlainText
            text: row.serverName
            color: AppTheme.colors.primary
            font.pixelSize: 13
            font.weight: Font.Bold
        }
        RowLayout {
            id: content
            width: parent.width
            y: groupHeader.height + 6
            spacing: 10
            Icon {
                Layout.alignment: Qt.AlignTop
                name: list.kind === "tools" ? "build" : list.kind === "resources" ? "description" : "lightbulb"
                size: 20
                color: AppTheme.colors.onSurfaceVariant
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    horizontalAlignment: Text.AlignLeft
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: list.kind === "resources" ? row.uri : row.name
                    font.family: list.kind === "resources" ? "monospace" : fontProbe.font.family
                    font.weight: list.kind === "resources" ? Font.Normal : Font.Medium
                    color: AppTheme.colors.onSurface
                    font.pixelSize: 14
                    elide: Text.ElideRight
                }
                Text {
                    horizontalAlignment: Text.AlignLeft
                    Layout.fillWidth: true
                    visible: row.description.length > 0 || list.kind === "resources"
                    textFormat: Text.PlainText
                    text: row.description.length > 0 ? row.description : McpTexts.text("noDescription", list.localeName)
                    font.italic: row.description.length === 0
                    color: AppTheme.colors.onSurfaceVariant
                    font.pixelSize: 12
                    maximumLineCount: 2
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                }
                Text {
                    visible: list.kind === "prompts" && row.argumentCount > 0
                    textFormat: Text.PlainText
                    text: McpTexts.argumentCount(row.argumentCount)
                    color: AppTheme.colors.primary
                    font.pixelSize: 12
                }
            }
            IconButton {
                objectName: "view_" + row.uri
                visible: list.kind === "resources"
                iconName: "visibility"
                ToolTip.text: McpTexts.text("viewResource", list.localeName)
                onClicked: list.viewResource(row.serverId, row.uri, row.mimeType)
            }
            IconButton {
                objectName: "execute_" + row.name
                visible: list.kind === "prompts"
                iconName: "play_arrow"
                ToolTip.text: McpTexts.text("executePrompt", list.localeName)
                onClicked: list.executePrompt(row.serverId, row.name)
            }
        }
        Rectangle {
            visible: !row.lastInGroup
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: AppTheme.colors.outlineVariant
        }
    }
}

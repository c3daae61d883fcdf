pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui
import Zarn.Chat

// The debug strip between the conversation and the input (debug mode only): provider, key
// preview, conversation id, flags, the last error and a row per message. It only reads, apart from
// copying the conversation id. Its texts are the same in every language.
Rectangle {
    id: panel

    // The conversation holder it reads.
    property ChatHolder chat: null
    property bool expanded: false
    readonly property alias keyPreview: keyPreview
    readonly property string providerName: "Google Gemini"
    readonly property string conversationId: chat && chat.currentConversationId ? chat.currentConversationId : ""
    readonly property int messageCount: chat ? chat.messageCount : 0
    readonly property bool hasError: !!chat && chat.hasError
    readonly property string keyDisplay: keyPreview.hasDisplay ? keyPreview.display : "Loading..."

    signal snackBarRequested(string text, int durationMs)

    readonly property color orange: "#FFA726"
    readonly property color green: "#66BB6A"
    readonly property color red: "#EF5350"
    readonly property color blue: "#42A5F5"
    readonly property color grey: "#9E9E9E"
    readonly property string monospace: "monospace"

    function roleColor(role: string): color {
        const kind = DebugInfoFormat.badgeKind(role);
        return kind === "user" ? blue : kind === "assistant" ? green : orange;
    }

    color: "#121212"
    // A developer's strip in English: it reads left to right in every language.
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true
    implicitHeight: content.implicitHeight + 1
    clip: true

    DebugKeyPreview {
        id: keyPreview
        provider: panel.chat ? panel.chat.providerIndex : 0
    }
    Component.onCompleted: keyPreview.refresh()

    Rectangle {
        anchors.top: parent.top
        width: parent.width
        height: 1
        color: "#424242"
    }

    ColumnLayout {
        id: content
        y: 1
        width: parent.width
        spacing: 0

        AbstractButton {
            id: header
            objectName: "debugHeader"
            Layout.fillWidth: true
            implicitHeight: 36
            onClicked: panel.expanded = !panel.expanded
            contentItem: RowLayout {
                spacing: 8
                Item { implicitWidth: 4 }
                Icon {
                    name: panel.expanded ? "expand_more" : "chevron_right"
                    size: 20
                    color: panel.orange
                }
                Text {
                    textFormat: Text.PlainText
                    text: "🐛 DEBUG INFO"
                    color: panel.orange
                    font.bold: true
                    font.pixelSize: 13
                }
                Item { Layout.fillWidth: true }
                Text {
                    textFormat: Text.PlainText
                    text: panel.providerName
                    color: panel.grey
                    font.pixelSize: 11
                }
                Item { implicitWidth: 8 }
            }
            background: null
        }

        ColumnLayout {
            objectName: "debugDetails"
            visible: panel.expanded
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.bottomMargin: 12
            spacing: 10

            DebugSection {
                objectName: "providerSection"
                iconName: "cloud"
                label: "Current Provider"
                value: panel.providerName
            }
            DebugSection {
                objectName: "apiKeySection"
                iconName: "key"
                label: "API Key"
                value: panel.keyDisplay
                IconButton {
                    objectName: "refreshKey"
                    iconName: "refresh"
                    iconColor: panel.grey
                    ToolTip.text: "Refresh"
                    onClicked: keyPreview.refresh()
                }
            }
            DebugSection {
                objectName: "conversationSection"
                iconName: "chat_bubble"
                label: "Conversation ID"
                value: panel.conversationId.length > 0 ? panel.conversationId : "None"
                IconButton {
                    objectName: "copyConversationId"
                    visible: panel.conversationId.length > 0
                    iconName: "content_copy"
                    iconColor: panel.grey
                    ToolTip.text: "Copy"
                    onClicked: {
                        ChatViewHelpers.copyText(panel.conversationId);
                        panel.snackBarRequested("Copied to clipboard", 1000);
                    }
                }
            }
            DebugSection {
                objectName: "countSection"
                iconName: "history"
                label: "Messages in History"
                value: DebugInfoFormat.messageCountText(panel.messageCount)
            }

            Row {
                spacing: 8
                DebugFlag { objectName: "loadingFlag"; label: "Loading"; on: false }
                DebugFlag { objectName: "streamingFlag"; label: "Streaming"; on: !!panel.chat && panel.chat.isStreaming }
                DebugFlag { objectName: "errorFlag"; label: "Error"; on: panel.hasError }
            }

            Rectangle {
                objectName: "errorBox"
                visible: panel.hasError
                Layout.fillWidth: true
                implicitHeight: errorRow.implicitHeight + 16
                radius: 6
                color: Qt.rgba(0.5, 0.05, 0.05, 0.35)
                border.color: panel.red
                RowLayout {
                    id: errorRow
                    anchors.fill: parent
                    anchors.margins: 8
                    spacing: 8
                    Icon { name: "error"; size: 16; color: panel.red; Layout.alignment: Qt.AlignTop }
                    Text {
                        horizontalAlignment: Text.AlignLeft
                        textFormat: Text.PlainText
                        objectName: "errorText"
                        Layout.fillWidth: true
                        text: panel.chat && panel.chat.error ? panel.chat.error : ""
                        color: panel.red
                        font.pixelSize: 11
                        wrapMode: Text.Wrap
                    }
                }
            }

            ColumnLayout {
                objectName: "history"
                visible: panel.messageCount > 0
                Layout.fillWidth: true
                spacing: 8

                Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: "#424242" }
                RowLayout {
                    spacing: 6
                    Icon { name: "format_list_bulleted"; size: 16; color: panel.blue }
                    Text { textFormat: Text.PlainText; text: "Request History"; color: panel.blue; font.bold: true; font.pixelSize: 12 }
                }
                ListView {
                    id: historyList
                    objectName: "historyList"
                    Layout.fillWidth: true
                    Layout.preferredHeight: Math.min(200, contentHeight)
                    clip: true
                    spacing: 6
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar {}
                    model: panel.chat ? panel.chat.messages : null
                    // Every row is built at once; the area itself stays at most 200 high.
                    cacheBuffer: 100000
                    delegate: Rectangle {
                        id: historyRow
                        objectName: "historyRow"
                        required property int index
                        required property string role
                        required property string content
                        readonly property bool empty: DebugInfoFormat.isEmptyContent(content)
                        readonly property color roleColor: panel.roleColor(role)
                        readonly property string badgeText: DebugInfoFormat.badgeText(index, role)
                        readonly property string previewText: empty ? "⚠️ EMPTY MESSAGE" : DebugInfoFormat.historyPreview(content)
                        readonly property string lengthText: DebugInfoFormat.lengthText(content)
                        width: ListView.view.width - 8
                        implicitHeight: rowColumn.implicitHeight + 12
                        radius: 6
                        color: "transparent"
                        border.width: empty ? 2 : 1
                        border.color: empty ? panel.red : Qt.rgba(roleColor.r, roleColor.g, roleColor.b, 0.3)
                        Column {
                            id: rowColumn
                            x: 8
                            y: 6
                            width: parent.width - 16
                            spacing: 3
                            Rectangle {
                                radius: 4
                                color: Qt.rgba(historyRow.roleColor.r, historyRow.roleColor.g, historyRow.roleColor.b, 0.2)
                                implicitWidth: badge.implicitWidth + 10
                                implicitHeight: badge.implicitHeight + 4
                                Text {
                                    id: badge
                                    textFormat: Text.PlainText
                                    objectName: "historyBadge"
                                    anchors.centerIn: parent
                                    text: historyRow.badgeText
                                    color: historyRow.roleColor
                                    font.bold: true
                                    font.pixelSize: 10
                                }
                            }
                            Text {
                                objectName: "historyPreview"
                                horizontalAlignment: Text.AlignLeft
                                width: parent.width
                                text: historyRow.previewText
                                color: historyRow.empty ? panel.red : "#E0E0E0"
                                font.family: panel.monospace
                                font.pixelSize: 11
                                wrapMode: Text.Wrap
                                maximumLineCount: 2
                                elide: Text.ElideRight
                                textFormat: Text.PlainText
                            }
                            Text {
                                textFormat: Text.PlainText
                                objectName: "historyLength"
                                text: historyRow.lengthText
                                color: panel.grey
                                font.pixelSize: 10
                            }
                        }
                    }
                }
            }
        }
    }

    component DebugSection: RowLayout {
        id: section
        property string iconName
        property string label
        property string value
        default property alias trailing: trailingSlot.data
        Layout.fillWidth: true
        spacing: 10
        Icon { name: section.iconName; size: 16; color: panel.grey; Layout.alignment: Qt.AlignTop }
        Column {
            Layout.fillWidth: true
            spacing: 2
            Text { textFormat: Text.PlainText; text: section.label; color: panel.grey; font.bold: true; font.pixelSize: 11 }
            Text {
                objectName: "value"
                horizontalAlignment: Text.AlignLeft
                width: parent.width
                text: section.value
                color: "white"
                font.family: panel.monospace
                font.pixelSize: 12
                elide: Text.ElideMiddle
                textFormat: Text.PlainText
            }
        }
        Row { id: trailingSlot }
    }

    component DebugFlag: Rectangle {
        id: flag
        property string label
        property bool on: false
        readonly property color tint: on ? panel.green : panel.grey
        implicitWidth: flagRow.implicitWidth + 16
        implicitHeight: flagRow.implicitHeight + 8
        radius: height / 2
        color: on ? Qt.rgba(0.1, 0.35, 0.1, 0.4) : "transparent"
        border.color: tint
        Row {
            id: flagRow
            anchors.centerIn: parent
            spacing: 6
            Rectangle { width: 8; height: 8; radius: 4; color: flag.tint; anchors.verticalCenter: parent.verticalCenter }
            Text { textFormat: Text.PlainText; text: flag.label; color: flag.tint; font.pixelSize: 11 }
        }
    }
}

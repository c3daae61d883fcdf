pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui
import Zarn.McpTester

// The connected server's tools with a search; a tap selects a tool.
TesterCard {
    id: toolsCard

    objectName: "toolsList"
    title: "Tools (" + McpTesterProvider.tools.count + ")"
    iconName: "build"

    McpToolFilterModel {
        id: filter
        tools: McpTesterProvider.tools
    }

    TextField {
        id: search
        objectName: "toolSearch"
        horizontalAlignment: TextInput.AlignLeft
        Layout.fillWidth: true
        placeholderText: "Search tools..."
        leftPadding: 40
        rightPadding: 40
        onTextEdited: filter.searchText = text
        Icon {
            anchors.left: parent.left
            anchors.leftMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            name: "search"
            size: 20
            color: AppTheme.colors.onSurfaceVariant
        }
        IconButton {
            objectName: "clearSearch"
            visible: filter.searchText.length > 0
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            iconName: "clear"
            ToolTip.text: "Clear search"
            onClicked: {
                search.clear();
                filter.searchText = "";
            }
        }
    }
    Item {
        Layout.fillWidth: true
        Layout.fillHeight: true
        Text {
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
            objectName: "noMatch"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.topMargin: 8
            visible: filter.count === 0
            text: "No tools match \"" + filter.searchText + "\""
            color: AppTheme.colors.onSurfaceVariant
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
        // A plain column: tool lists are short, and rows of changing height stay where they belong.
        Flickable {
            id: list
            objectName: "toolListView"
            anchors.fill: parent
            clip: true
            contentWidth: width
            contentHeight: rows.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            Column {
                id: rows
                width: list.width
                spacing: 2
                Repeater {
                    model: filter
                    delegate: Rectangle {
                        id: toolRow
                        required property int index
                        required property string name
                        required property string description
                        required property bool selected
                        required property int sourceRow
                        objectName: "tool_" + name
                        width: rows.width
                        height: rowColumn.implicitHeight + 16
                        radius: 8
                        color: selected ? AppTheme.alpha("#1565C0", 0.1) : (tap.hovered ? AppTheme.alpha(AppTheme.colors.onSurface, 0.04) : "transparent")
                        HoverHandler { id: tap }
                        TapHandler { onTapped: McpTesterProvider.selectToolAt(toolRow.sourceRow) }
                        ColumnLayout {
                            id: rowColumn
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            anchors.leftMargin: 10
                            anchors.rightMargin: 10
                            spacing: 2
                            RowLayout {
                                Layout.fillWidth: true
                                Text {
                                    horizontalAlignment: Text.AlignLeft
                                    textFormat: Text.PlainText
                                    Layout.fillWidth: true
                                    text: toolRow.name
                                    font.pixelSize: 14
                                    font.weight: Font.Bold
                                    color: toolRow.selected ? "#1565C0" : AppTheme.colors.onSurface
                                    elide: Text.ElideRight
                                }
                                Rectangle {
                                    visible: toolRow.selected
                                    width: selectedLabel.implicitWidth + 12
                                    height: 20
                                    radius: 10
                                    color: "#1565C0"
                                    Text {
                                        id: selectedLabel
                                        textFormat: Text.PlainText
                                        anchors.centerIn: parent
                                        text: "Selected"
                                        color: "white"
                                        font.pixelSize: 10
                                    }
                                }
                            }
                            Text {
                                horizontalAlignment: Text.AlignLeft
                                textFormat: Text.PlainText
                                Layout.fillWidth: true
                                visible: text.length > 0
                                text: toolRow.description
                                font.pixelSize: 12
                                color: AppTheme.colors.onSurfaceVariant
                                wrapMode: Text.Wrap
                                maximumLineCount: 2
                                elide: Text.ElideRight
                            }
                        }
                    }
                }
            }
        }
    }
}

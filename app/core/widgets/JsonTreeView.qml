pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui

// The JSON editor's tree: one row per member or element; scalar values and member names are edited in
// place (Enter or leaving the field commits), a row's bin removes it. The model reports the edited
// document itself once the edits pause.
TreeView {
    id: tree

    required property JsonTreeModel jsonModel

    model: jsonModel
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}
    onWidthChanged: forceLayout()

    // The members "servers" and "inputs" start unfolded. Right after a new document nothing is
    // unfolded, so the first rows are the top-level ones; going from the last up keeps the rows still
    // to visit in place.
    function unfoldStart() {
        for (let row = tree.jsonModel.rowCount() - 1; row >= 0; --row) {
            if (tree.jsonModel.startsExpandedAt(tree.jsonModel.index(row, 0)))
                tree.expand(row);
        }
    }

    // After the view has taken the new rows.
    Timer {
        id: unfoldLater
        interval: 0
        onTriggered: tree.unfoldStart()
    }
    Component.onCompleted: unfoldLater.start()
    Connections {
        target: tree.jsonModel
        function onModelReset() { unfoldLater.start() }
    }

    component Field: TextField {
        topPadding: 4
        bottomPadding: 4
        leftPadding: 6
        rightPadding: 6
        selectByMouse: true
        font.family: "monospace"
        font.pixelSize: 13
        color: AppTheme.colors.onSurface
        background: Rectangle {
            radius: 4
            color: "transparent"
            border.width: 1
            border.color: parent.activeFocus ? AppTheme.colors.primary : "transparent"
        }
    }

    delegate: Item {
        id: node

        required property TreeView treeView
        required property bool expanded
        required property bool hasChildren
        required property int depth
        required property int row
        required property string key
        required property string value
        required property string kind
        required property int nodeId
        required property bool keyEditable
        required property bool valueEditable

        implicitWidth: Math.max(tree.width, layout.implicitWidth + 8)
        implicitHeight: 34

        onKeyChanged: keyField.text = node.key
        onValueChanged: valueField.text = node.value

        RowLayout {
            id: layout
            anchors.fill: parent
            anchors.leftMargin: 4 + node.depth * 20
            anchors.rightMargin: 4
            spacing: 4

            Item {
                implicitWidth: 24
                implicitHeight: 24
                Icon {
                    anchors.centerIn: parent
                    visible: node.hasChildren
                    name: node.expanded ? "expand_more" : "chevron_right"
                    size: 20
                    color: AppTheme.colors.onSurfaceVariant
                }
                TapHandler {
                    enabled: node.hasChildren
                    onTapped: node.treeView.toggleExpanded(node.row)
                }
            }
            Field {
                id: keyField
                visible: node.keyEditable
                text: node.key
                font.weight: Font.Medium
                color: AppTheme.colors.primary
                Layout.preferredWidth: Math.max(60, Math.min(220, implicitWidth))
                onEditingFinished: {
                    if (!tree.jsonModel.renameKey(node.nodeId, text))
                        text = node.key;
                }
            }
            Text {
                visible: !node.keyEditable && node.key.length > 0
                textFormat: Text.PlainText
                text: node.key
                font.family: "monospace"
                font.pixelSize: 13
                color: AppTheme.colors.onSurfaceVariant
            }
            Text {
                visible: node.key.length > 0
                textFormat: Text.PlainText
                text: ":"
                font.family: "monospace"
                font.pixelSize: 13
                color: AppTheme.colors.onSurfaceVariant
            }
            Field {
                id: valueField
                visible: node.valueEditable
                Layout.fillWidth: true
                text: node.value
                color: node.kind === "string" ? AppTheme.colors.tertiary
                       : node.kind === "number" ? AppTheme.colors.secondary : AppTheme.colors.onSurface
                onEditingFinished: tree.jsonModel.setValueText(node.nodeId, text)
            }
            Text {
                visible: !node.valueEditable
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: node.value
                font.pixelSize: 12
                color: AppTheme.colors.onSurfaceVariant
            }
            IconButton {
                implicitWidth: 28
                implicitHeight: 28
                padding: 4
                visible: node.depth > 0 || node.key.length > 0
                iconName: "delete_outline"
                ToolTip.text: "Remove"
                onClicked: tree.jsonModel.removeNode(node.nodeId)
            }
        }
    }
}

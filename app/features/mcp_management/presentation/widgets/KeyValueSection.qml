pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui
import Zarn.McpManagement

// Headers or environment variables as chips ("key: value", secrets masked), with an add button and,
// for headers on the ZARN host, the key button.
ColumnLayout {
    id: section

    property string title
    property KeyValueChipModel chips
    property bool offerKey: false
    // A dialog the section's buttons opened is up: their tool tips stay hidden under it.
    property bool dialogOpen: false

    signal addRequested()
    signal keyRequested()
    signal removeRequested(string key)

    spacing: 4
    RowLayout {
        Layout.fillWidth: true
        Text {
            horizontalAlignment: Text.AlignLeft
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: section.title
            font.weight: Font.Bold
            color: AppTheme.colors.onSurface
        }
        IconButton {
            objectName: "inject_key"
            visible: section.offerKey
            iconName: "key"
            toolTipAllowed: !section.dialogOpen
            ToolTip.text: "Inject ZARN API Key"
            onClicked: section.keyRequested()
        }
        IconButton {
            objectName: "add_" + section.title
            iconName: "add"
            toolTipAllowed: !section.dialogOpen
            ToolTip.text: section.title  // own text: the dialog's section names
            onClicked: section.addRequested()
        }
    }
    Text {
        visible: (section.chips?.count ?? 0) === 0
        textFormat: Text.PlainText
        text: "None"
        color: "grey"
        font.italic: true
    }
    Flow {
        Layout.fillWidth: true
        spacing: 6
        Repeater {
            model: section.chips
            delegate: Rectangle {
                id: chip
                required property string chipKey
                required property string chipText
                radius: 8
                color: AppTheme.colors.surfaceContainerHighest
                implicitWidth: chipRow.implicitWidth + 12
                implicitHeight: chipRow.implicitHeight + 6
                Row {
                    id: chipRow
                    anchors.centerIn: parent
                    spacing: 4
                    Text {
                        objectName: "chip_text"
                        anchors.verticalCenter: parent.verticalCenter
                        textFormat: Text.PlainText
                        text: chip.chipText
                        color: AppTheme.colors.onSurface
                        font.pixelSize: 12
                    }
                    AbstractButton {
                        width: 16
                        height: 16
                        anchors.verticalCenter: parent.verticalCenter
                        onClicked: section.removeRequested(chip.chipKey)
                        contentItem: Icon { name: "close"; size: 14; color: AppTheme.colors.onSurfaceVariant }
                    }
                }
            }
        }
    }
}

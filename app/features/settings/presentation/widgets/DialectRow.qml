pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui

// One dialect: a radio, the name (primary colour when selected), the description, and the script
// hint and cultural context as small chips. Custom rows carry edit and delete buttons.
Rectangle {
    id: row

    // The roles of a dialect's row.
    required property string dialectId
    required property string name
    required property string promptTemplate
    required property string description
    required property string scriptHint
    required property string culturalContext
    property bool selected: false
    property bool custom: false
    signal chosen()
    signal editRequested()
    signal deleteRequested()

    Layout.fillWidth: true
    implicitHeight: content.implicitHeight + 16
    radius: 8
    color: selected ? AppTheme.alpha(AppTheme.colors.primary, 0.08) : "transparent"
    opacity: enabled ? 1 : 0.5

    TapHandler { onTapped: row.chosen() }

    RowLayout {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.margins: 4
        spacing: 8

        RadioButton {
            objectName: "radio"
            checked: row.selected
            onClicked: {
                checked = Qt.binding(() => row.selected);
                row.chosen();
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            Text {
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
                objectName: "dialectName"
                Layout.fillWidth: true
                text: row.name
                color: row.selected ? AppTheme.colors.primary : AppTheme.colors.onSurface
                font.pixelSize: 15
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
            }
            Text {
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
                Layout.fillWidth: true
                visible: text.length > 0
                text: row.description
                color: AppTheme.colors.onSurfaceVariant
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
            Flow {
                Layout.fillWidth: true
                spacing: 6
                visible: row.scriptHint.length > 0 || row.culturalContext.length > 0
                Repeater {
                    // The hints that are there, script first.
                    model: row.scriptHint.length > 0 && row.culturalContext.length > 0 ? [row.scriptHint, row.culturalContext]
                           : row.scriptHint.length > 0 ? [row.scriptHint]
                           : row.culturalContext.length > 0 ? [row.culturalContext] : []
                    delegate: Rectangle {
                        id: chip
                        required property string modelData
                        objectName: "hintChip"
                        radius: 8
                        color: AppTheme.colors.secondaryContainer
                        implicitWidth: Math.min(chipText.implicitWidth + 16, row.width - 80)
                        implicitHeight: chipText.implicitHeight + 8
                        Text {
                            id: chipText
                            horizontalAlignment: Text.AlignLeft
                            textFormat: Text.PlainText
                            anchors.centerIn: parent
                            width: Math.min(implicitWidth, parent.width - 16)
                            text: chip.modelData
                            color: AppTheme.colors.onSecondaryContainer
                            font.pixelSize: 11
                            elide: Text.ElideRight
                        }
                    }
                }
            }
        }
        IconButton {
            objectName: "editDialect"
            visible: row.custom
            iconName: "edit"
            ToolTip.text: "Edit dialect"
            onClicked: row.editRequested()
        }
        IconButton {
            objectName: "deleteDialect"
            visible: row.custom
            iconName: "delete"
            iconColor: AppTheme.colors.error
            ToolTip.text: "Delete dialect"
            onClicked: row.deleteRequested()
        }
    }
}

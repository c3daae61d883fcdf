import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui
import Zarn.Projects

// The sheet of one tapped stage: its name, "Current Stage" for the current one, its description and
// the one action the stage offers ("Set as Current Stage" or "Advance to ..."), if any.
Drawer {
    id: sheet

    property projectStageSheet stage

    signal chosen(string stageName)

    function openFor(details: projectStageSheet): void {
        sheet.stage = details;
        sheet.open();
    }

    edge: Qt.BottomEdge
    width: Overlay.overlay ? Overlay.overlay.width : 0
    height: column.implicitHeight + 48
    background: Rectangle {
        color: AppTheme.colors.surfaceContainerLow
        radius: 16
    }

    ColumnLayout {
        id: column
        objectName: "stageSheet"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 24
        spacing: 12

        RowLayout {
            spacing: 10
            Icon {
                name: "flag"
                size: 24
                color: AppTheme.colors.primary
            }
            Text {
                objectName: "stageSheetName"
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: sheet.stage.name
                color: AppTheme.colors.onSurface
                font.pixelSize: 22
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
            Rectangle {
                visible: sheet.stage.isCurrent
                implicitWidth: currentLabel.implicitWidth + 16
                implicitHeight: currentLabel.implicitHeight + 6
                radius: height / 2
                color: AppTheme.alpha("#10B981", 0.15)
                Text {
                    id: currentLabel
                    anchors.centerIn: parent
                    textFormat: Text.PlainText
                    text: "Current Stage"
                    color: "#059669"
                    font.pixelSize: 11
                    font.bold: true
                }
            }
        }
        Text {
            horizontalAlignment: Text.AlignLeft
            Layout.fillWidth: true
            visible: sheet.stage.hasDescription
            textFormat: Text.PlainText
            text: sheet.stage.description
            wrapMode: Text.Wrap
            color: AppTheme.colors.onSurfaceVariant
            font.pixelSize: 14
        }
        PrimaryButton {
            objectName: "stageSheetAction"
            Layout.fillWidth: true
            visible: sheet.stage.target !== ""
            buttonWidth: column.width
            label: sheet.stage.buttonText
            onActivated: {
                const target = sheet.stage.target;
                sheet.close();
                sheet.chosen(target);
            }
        }
    }
}

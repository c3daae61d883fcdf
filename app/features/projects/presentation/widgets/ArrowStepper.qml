pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Shapes
import Zarn.Ui
import Zarn.Projects

// The project type's stages as a chain of arrows in sort order: completed blue with a check, the
// current one green with a still glow, the rest neutral with their number. The row scrolls
// sideways and keeps its position when the steps change.
Flickable {
    id: stepper

    // In order.
    property list<projectStageStep> steps
    readonly property real notch: 14
    readonly property real stepWidth: 150
    readonly property real stepHeight: 76

    signal stageTapped(int index)

    implicitHeight: stepHeight
    contentWidth: row.width
    contentHeight: stepHeight
    flickableDirection: Flickable.HorizontalFlick
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    Row {
        id: row
        spacing: -stepper.notch + 2
        Repeater {
            model: stepper.steps
            Item {
                id: step
                required property projectStageStep modelData
                required property int index
                readonly property int status: modelData.state
                readonly property bool first: modelData.first
                readonly property color fill: status === ProjectStep.Completed ? "#2563EB"
                                              : status === ProjectStep.Current ? "#10B981" : AppTheme.colors.surfaceContainerHighest
                readonly property color ink: status === ProjectStep.Future ? AppTheme.colors.onSurfaceVariant : "white"

                objectName: "step_" + index
                width: stepper.stepWidth
                height: stepper.stepHeight

                Shape {
                    anchors.fill: parent
                    ShapePath {
                        strokeWidth: -1
                        fillColor: step.fill
                        startX: 0
                        startY: 0
                        PathLine { x: step.width - stepper.notch; y: 0 }
                        PathLine { x: step.width; y: step.height / 2 }
                        PathLine { x: step.width - stepper.notch; y: step.height }
                        PathLine { x: 0; y: step.height }
                        PathLine { x: step.first ? 0 : stepper.notch; y: step.height / 2 }
                        PathLine { x: 0; y: 0 }
                    }
                    // The current step's glow, beneath the content.
                    ShapePath {
                        strokeWidth: step.status === ProjectStep.Current ? 6 : -1
                        strokeColor: step.status === ProjectStep.Current ? Qt.rgba(1, 1, 1, 0.28) : "transparent"
                        fillColor: "transparent"
                        joinStyle: ShapePath.RoundJoin
                        startX: 3
                        startY: 3
                        PathLine { x: step.width - stepper.notch - 1; y: 3 }
                        PathLine { x: step.width - 4; y: step.height / 2 }
                        PathLine { x: step.width - stepper.notch - 1; y: step.height - 3 }
                        PathLine { x: 3; y: step.height - 3 }
                        PathLine { x: step.first ? 3 : stepper.notch + 2; y: step.height / 2 }
                        PathLine { x: 3; y: 3 }
                    }
                }

                Column {
                    anchors.centerIn: parent
                    anchors.horizontalCenterOffset: step.first ? -stepper.notch / 2 : 0
                    width: step.width - 2 * stepper.notch - 8
                    spacing: 4
                    Item {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 24
                        height: 24
                        Icon {
                            anchors.centerIn: parent
                            visible: step.status === ProjectStep.Completed
                            name: "check_circle"
                            size: 22
                            color: step.ink
                        }
                        Rectangle {
                            anchors.fill: parent
                            visible: step.status !== ProjectStep.Completed
                            radius: 12
                            color: "transparent"
                            border.width: 1.5
                            border.color: step.ink
                            Text {
                                objectName: "stepNumber"
                                anchors.centerIn: parent
                                textFormat: Text.PlainText
                                text: String(step.modelData.number)
                                color: step.ink
                                font.pixelSize: 11
                                font.bold: true
                            }
                        }
                    }
                    Text {
                        objectName: "stepName"
                        width: parent.width
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignHCenter
                        text: String(step.modelData.name)
                        color: step.ink
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                }

                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: stepper.stageTapped(step.index)
                }
            }
        }
    }
}

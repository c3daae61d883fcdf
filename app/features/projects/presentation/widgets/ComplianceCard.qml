pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Shapes
import Zarn.Ui
import Zarn.Projects

// How many of the required documents are there: a ring, the count, "Upload" and the missing types
// while incomplete. Takes no room when the project type requires nothing, nor when the count cannot
// be made (the page then says which data did not arrive).
Rectangle {
    id: card

    property projectCompliance compliance
    readonly property bool checked: compliance.checked
    readonly property int required: compliance.required
    readonly property bool compliant: compliance.compliant
    readonly property color tone: compliant ? "#16A34A" : AppTheme.colors.error

    signal upload()

    objectName: "complianceCard"
    visible: checked && required > 0
    implicitHeight: visible ? content.implicitHeight + 28 : 0
    radius: 14
    color: AppTheme.alpha(tone, 0.08)
    border.width: 1
    border.color: AppTheme.alpha(tone, 0.3)

    ColumnLayout {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 14
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            spacing: 14
            Item {
                implicitWidth: 44
                implicitHeight: 44
                Shape {
                    anchors.fill: parent
                    ShapePath {
                        strokeWidth: 4
                        strokeColor: AppTheme.alpha(card.tone, 0.2)
                        fillColor: "transparent"
                        PathAngleArc { centerX: 22; centerY: 22; radiusX: 19; radiusY: 19; startAngle: 0; sweepAngle: 360 }
                    }
                    ShapePath {
                        strokeWidth: 4
                        strokeColor: card.tone
                        fillColor: "transparent"
                        capStyle: ShapePath.RoundCap
                        PathAngleArc {
                            centerX: 22; centerY: 22; radiusX: 19; radiusY: 19; startAngle: -90
                            sweepAngle: 360 * card.compliance.fraction
                        }
                    }
                }
                Icon {
                    anchors.centerIn: parent
                    name: card.compliant ? "check" : "priority_high"
                    size: 20
                    color: card.tone
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    textFormat: Text.PlainText
                    text: "Document Compliance"
                    color: AppTheme.colors.onSurface
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                }
                Text {
                    objectName: "complianceCount"
                    horizontalAlignment: Text.AlignLeft
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: card.compliance.satisfied + "/" + card.required + " required documents uploaded"
                    color: AppTheme.colors.onSurfaceVariant
                    font.pixelSize: 13
                    elide: Text.ElideRight
                }
            }
            PrimaryButton {
                objectName: "complianceUpload"
                visible: !card.compliant
                label: "Upload"
                icon: "upload"
                onActivated: card.upload()
            }
        }

        Text {
            visible: !card.compliant && card.compliance.missing.length > 0
            textFormat: Text.PlainText
            text: "Missing Documents:"
            color: AppTheme.colors.error
            font.pixelSize: 12
            font.weight: Font.DemiBold
        }
        Flow {
            Layout.fillWidth: true
            visible: !card.compliant && card.compliance.missing.length > 0
            spacing: 6
            Repeater {
                model: card.compliance.missing
                Rectangle {
                    id: pill
                    required property string modelData
                    width: pillText.implicitWidth + 18
                    height: pillText.implicitHeight + 8
                    radius: height / 2
                    color: AppTheme.alpha(AppTheme.colors.error, 0.1)
                    Text {
                        id: pillText
                        objectName: "missingDocument"
                        anchors.centerIn: parent
                        textFormat: Text.PlainText
                        text: pill.modelData
                        color: AppTheme.colors.error
                        font.pixelSize: 12
                    }
                }
            }
        }
    }
}

import QtQuick
import Zarn.Ui
import Zarn.Projects

// A task's priority as a small bold pill: HIGH red, MEDIUM orange, LOW green, anything else primary.
Rectangle {
    id: pill

    property string text
    property int tone: ProjectPriority.Other

    readonly property color ink: tone === ProjectPriority.High ? "#DC2626" : tone === ProjectPriority.Medium ? "#EA580C"
                                 : tone === ProjectPriority.Low ? "#16A34A" : AppTheme.colors.primary

    implicitWidth: label.implicitWidth + 16
    implicitHeight: label.implicitHeight + 6
    radius: height / 2
    color: AppTheme.alpha(ink, 0.12)

    Text {
        id: label
        objectName: "priorityPill"
        anchors.centerIn: parent
        textFormat: Text.PlainText
        text: pill.text
        color: pill.ink
        font.pixelSize: 11
        font.weight: Font.Bold
    }
}

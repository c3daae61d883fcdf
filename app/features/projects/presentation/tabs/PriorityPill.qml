import QtQuick
import Zarn.Ui

// A task's priority as a small bold pill: HIGH red, MEDIUM orange, LOW green, anything else primary.
Rectangle {
    id: pill

    property string text
    // "high", "medium", "low" or "other"
    property string tone: "other"

    readonly property color ink: tone === "high" ? "#DC2626" : tone === "medium" ? "#EA580C"
                                 : tone === "low" ? "#16A34A" : AppTheme.colors.primary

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

import QtQuick
import Zarn.Ui

// A project's status pill on a card: small bold capitals on a light tint of its colour.
Rectangle {
    id: badge

    property string text

    readonly property color tint: text === "ARCHIVED" ? AppTheme.colors.outline
                                  : text === "ACTIVE" ? "#16A34A" : "#EA580C"

    implicitWidth: label.implicitWidth + 16
    implicitHeight: label.implicitHeight + 6
    radius: height / 2
    color: AppTheme.alpha(tint, 0.1)

    Text {
        id: label
        objectName: "statusBadge"
        textFormat: Text.PlainText
        anchors.centerIn: parent
        text: badge.text
        color: badge.tint
        font.pixelSize: 10
        font.bold: true
        font.letterSpacing: 0.6
    }
}

import QtQuick
import Zarn.Ui
import Zarn.Projects

// A project's status pill on a card: small bold capitals on a light tint of its colour.
Rectangle {
    id: badge

    property string text
    property int status: ProjectStatus.Paused

    readonly property color tint: status === ProjectStatus.Archived ? AppTheme.colors.outline
                                  : status === ProjectStatus.Active ? "#16A34A" : "#EA580C"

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

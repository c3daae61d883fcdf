import QtQuick
import Zarn.Ui

// The transient message at the bottom of a settings page: plain, green for a success the page marks
// so, or in the error colours. Stays for the given time, then fades.
Rectangle {
    id: bar

    property string text
    property string kind: "plain"

    function show(text: string, durationMs: int, kind: string): void {
        bar.text = text;
        bar.kind = kind;
        hideTimer.interval = durationMs > 0 ? durationMs : 4000;
        hideTimer.restart();
        bar.opacity = 1;
    }

    objectName: "notice"
    anchors.horizontalCenter: parent.horizontalCenter
    anchors.bottom: parent.bottom
    anchors.bottomMargin: 24
    width: Math.min(parent.width - 32, label.implicitWidth + 40)
    height: label.height + 28
    radius: 10
    z: 100
    opacity: 0
    visible: opacity > 0
    Behavior on opacity { NumberAnimation { duration: 150 } }
    color: kind === "success" ? "#2E7D32" : kind === "error" ? AppTheme.colors.error : AppTheme.colors.inverseSurface

    Text {
        id: label
        objectName: "noticeText"
        horizontalAlignment: Text.AlignLeft
        textFormat: Text.PlainText
        anchors.centerIn: parent
        width: Math.min(implicitWidth, bar.width - 28)
        text: bar.text
        color: bar.kind === "success" ? "white" : bar.kind === "error" ? AppTheme.colors.onError : AppTheme.colors.inverseOnSurface
        font.pixelSize: 14
        wrapMode: Text.Wrap
    }
    Timer { id: hideTimer; onTriggered: bar.opacity = 0 }
}

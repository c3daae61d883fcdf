import QtQuick
import Zarn.Ui

// A floating message bar: fades in on show(), stays for the given time (4 s by default), fades out.
// Place it in the item it floats over and anchor it there.
Rectangle {
    id: bar

    property string text
    property bool isError: false
    // A success message: the theme's tertiary colour.
    property bool isSuccess: false
    // A fixed width (kept inside the parent); 0 fits the text.
    property real fixedWidth: 0

    function show(text: string, isError: bool, durationMs: int): void {
        bar.text = text;
        bar.isError = isError === true;
        bar.isSuccess = false;
        hideTimer.interval = durationMs > 0 ? durationMs : 4000;
        hideTimer.restart();
        bar.opacity = 1;
    }

    function showSuccess(text: string, durationMs: int): void {
        bar.show(text, false, durationMs);
        bar.isSuccess = true;
    }

    width: fixedWidth > 0 ? Math.min(fixedWidth, parent.width - 32) : Math.min(parent.width - 32, label.implicitWidth + 40)
    height: label.height + 28
    radius: 10
    z: 10
    opacity: 0
    visible: opacity > 0
    Behavior on opacity { NumberAnimation { duration: 150 } }
    color: isError ? AppTheme.colors.error : isSuccess ? AppTheme.colors.tertiary : AppTheme.colors.inverseSurface

    Text {
        id: label
        horizontalAlignment: Text.AlignLeft
        textFormat: Text.PlainText
        anchors.centerIn: parent
        width: Math.min(implicitWidth, bar.width - 28)
        text: bar.text
        color: bar.isError ? AppTheme.colors.onError : bar.isSuccess ? AppTheme.colors.onTertiary : AppTheme.colors.inverseOnSurface
        font.pixelSize: 14
        wrapMode: Text.Wrap
    }
    Timer { id: hideTimer; onTriggered: bar.opacity = 0 }
}

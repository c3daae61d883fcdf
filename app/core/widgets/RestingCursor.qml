import QtQuick
import QtQuick.Controls.Material

// A text field's cursor that blinks while the user types or moves it, then rests, shown steadily,
// once nothing has happened for `restAfter` ms (as desktop toolkits do after ten seconds). Each blink
// redraws the whole window, so a field left focused on a page nobody touches would otherwise keep a
// software-rendered window drawing for as long as it stays open.
Rectangle {
    id: cursor

    // Without typing or moving for this long, the cursor stops blinking.
    property int restAfter: 10000
    // True while it blinks.
    readonly property bool blinking: blink.running

    readonly property TextEdit field: cursor.parent as TextEdit
    // The desktop's blink period; Qt 6.4's QML types describe Qt.styleHints only as a QObject.
    readonly property var styleHints: Qt.styleHints
    readonly property bool shown: field !== null && field.activeFocus && !field.readOnly
                                  && field.selectionStart === field.selectionEnd

    // Off half of each blink. The colour goes, not the item: an item that turns invisible costs a
    // second frame each time.
    property bool lit: true
    color: field && lit ? field.Material.accentColor : "transparent"
    width: 2
    visible: shown

    function wake() {
        cursor.lit = true;
        rest.restart();
        if (blink.running)
            blink.restart();
    }

    onShownChanged: if (shown) wake()

    Connections {
        target: cursor.field
        function onCursorPositionChanged() { cursor.wake() }
        function onTextChanged() { cursor.wake() }
        function onCursorVisibleChanged() { quiet.restart() }
    }

    // The field's own blink clock repaints the window every half period even though this item draws
    // the cursor: it stays off, once the field has finished taking the focus.
    Timer {
        id: quiet
        interval: 0
        running: true
        onTriggered: {
            if (cursor.field && cursor.field.cursorVisible)
                cursor.field.cursorVisible = false;
        }
    }

    Timer {
        id: rest
        interval: cursor.restAfter
    }

    Timer {
        id: blink
        running: cursor.shown && rest.running && interval > 0
        repeat: true
        interval: cursor.styleHints.cursorFlashTime / 2
        onTriggered: cursor.lit = !cursor.lit
        // A cursor that stops blinking stays lit.
        onRunningChanged: cursor.lit = true
    }
}

import QtQuick
import QtQuick.Controls
import Zarn.Ui

// The frame of one wizard step: scrolls when its content does not fit, centres it vertically
// otherwise, and is compact below 700 units of height. Side margins 16, 20 or 24 by width.
Item {
    id: page

    default property alias content: column.data
    readonly property bool compact: height < 700
    readonly property real sideMargin: width < 600 ? 16 : width < 900 ? 20 : 24
    property real maxContentWidth: 560

    // A transient message at the bottom of the step.
    function showNotice(text: string, durationMs: int) {
        snack.show(text, false, durationMs)
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, column.implicitHeight + 2 * (page.compact ? 16 : 32))
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        // Dragging the content takes the keyboard away from a field.
        onMovementStarted: page.forceActiveFocus()

        TapHandler { onTapped: page.forceActiveFocus() }

        Column {
            id: column
            width: Math.min(flick.width - 2 * page.sideMargin, page.maxContentWidth)
            x: (flick.width - width) / 2
            y: Math.max(page.compact ? 16 : 32, (flick.contentHeight - implicitHeight) / 2)
            spacing: page.compact ? 14 : 20
        }
    }

    SnackBar {
        id: snack
        objectName: "stepNotice"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
    }
}

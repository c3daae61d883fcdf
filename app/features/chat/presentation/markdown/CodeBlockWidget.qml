import QtQuick
import QtQuick.Controls
import Zarn.Ui
import Zarn.Chat

// One piece of code as a card: the language label and a copy control in the header, the highlighted
// code below, scrolling sideways (long lines are not wrapped). VS 2015 colours in the dark theme,
// Monokai Sublime in the light one; both are dark grounds.
Rectangle {
    id: card

    property string code
    property string language
    signal snackBarRequested(string text, bool isError, int durationMs)

    readonly property alias controller: controller
    readonly property string label: controller.label

    CodeBlockController {
        id: controller
        code: card.code
        language: card.language
        darkTheme: AppTheme.dark
        onSnackBarRequested: (text, isError, durationMs) => card.snackBarRequested(text, isError, durationMs)
    }

    readonly property color ground: controller.background.valid ? controller.background : "#1E1E1E"
    readonly property color ink: controller.foreground.valid ? controller.foreground : "#DCDCDC"

    radius: 10
    color: ground
    border.width: 1
    border.color: Qt.rgba(ink.r, ink.g, ink.b, 0.12)
    clip: true
    implicitWidth: Math.max(header.implicitWidth, body.contentWidth + 32)
    implicitHeight: header.height + body.height

    Rectangle {
        id: header
        width: parent.width
        height: 36
        radius: card.radius
        color: Qt.tint(card.ground, Qt.rgba(card.ink.r, card.ink.g, card.ink.b, 0.07))
        implicitWidth: labelText.implicitWidth + copy.implicitWidth + 40
        // Square bottom corners under the rounded top.
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: parent.radius; color: parent.color }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Qt.rgba(card.ink.r, card.ink.g, card.ink.b, 0.10) }

        Text {
            id: labelText
            textFormat: Text.PlainText
            objectName: "codeLabel"
            anchors.left: parent.left
            anchors.leftMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            text: controller.label
            color: Qt.rgba(card.ink.r, card.ink.g, card.ink.b, 0.75)
            font.pixelSize: 12
            font.weight: Font.DemiBold
            font.letterSpacing: 0.3
        }

        AbstractButton {
            id: copy
            objectName: "copyButton"
            anchors.right: parent.right
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            hoverEnabled: true
            padding: 6
            implicitWidth: implicitContentWidth + 16
            implicitHeight: 28
            onClicked: controller.copy()
            contentItem: Row {
                spacing: 6
                Icon { name: "content_copy"; size: 15; color: card.ink; anchors.verticalCenter: parent.verticalCenter; opacity: 0.8 }
                Text { textFormat: Text.PlainText; text: "Copy"; color: card.ink; font.pixelSize: 12; anchors.verticalCenter: parent.verticalCenter; opacity: 0.8 }
            }
            background: Rectangle {
                radius: 6
                color: copy.hovered ? Qt.rgba(card.ink.r, card.ink.g, card.ink.b, 0.12) : "transparent"
            }
        }
    }

    Flickable {
        id: body
        anchors.top: header.bottom
        width: parent.width
        height: codeText.implicitHeight + 24
        contentWidth: codeText.implicitWidth + 32
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        interactive: contentWidth > width
        ScrollBar.horizontal: ScrollBar { policy: body.contentWidth > body.width ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }

        TextEdit {
            id: codeText
            objectName: "codeText"
            x: 16
            y: 12
            readOnly: true
            selectByMouse: true
            textFormat: TextEdit.RichText
            wrapMode: TextEdit.NoWrap
            // Monospace 14 with line height 1.6 of the font size (Qt counts from the line height, about 1.2 of it).
            text: "<html><head><style>pre { margin-top: 0px; margin-bottom: 0px; line-height: 135%; }</style></head><body>"
                  + controller.html + "</body></html>"
            color: card.ink
            selectionColor: Qt.rgba(0.26, 0.52, 0.96, 0.45)
            font.family: "monospace"
            font.pixelSize: 14
        }
    }
}

import QtQuick
import Zarn.Ui

// A part of the project page whose data did not arrive: what is missing, the error's text (from the
// backend, shown as plain text) and a Retry that reloads the project. Laid out by anchors: wrapped
// text inside a row layout made the layouts polish over and over.
Rectangle {
    id: block

    required property string title
    required property string message
    // A reload is under way.
    property bool busy: false

    signal retry()

    implicitHeight: Math.max(words.implicitHeight, retryButton.implicitHeight) + 28
    radius: 14
    color: AppTheme.alpha(AppTheme.colors.error, 0.08)
    border.width: 1
    border.color: AppTheme.alpha(AppTheme.colors.error, 0.3)

    Icon {
        id: mark
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.margins: 14
        name: "error_outline"
        size: 28
        color: AppTheme.colors.error
    }
    SecondaryButton {
        id: retryButton
        objectName: "sectionRetry"
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 14
        label: AppLocalizations.current.retry
        loading: block.busy
        onActivated: block.retry()
    }
    Column {
        id: words
        anchors.left: mark.right
        anchors.right: retryButton.left
        anchors.top: parent.top
        anchors.margins: 14
        spacing: 2
        Text {
            objectName: "sectionErrorTitle"
            horizontalAlignment: Text.AlignLeft
            width: parent.width
            textFormat: Text.PlainText
            text: block.title
            color: AppTheme.colors.onSurface
            font.pixelSize: 15
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
        }
        Text {
            objectName: "sectionErrorText"
            horizontalAlignment: Text.AlignLeft
            width: parent.width
            textFormat: Text.PlainText
            text: block.message
            color: AppTheme.colors.error
            font.pixelSize: 13
            wrapMode: Text.Wrap
            maximumLineCount: 4
            elide: Text.ElideRight
        }
    }
}

import QtQuick
import QtQuick.Layouts
import Zarn.Ui

// Whether a typed key is long enough (20 characters): an error box below, a green box from there.
Rectangle {
    id: note

    required property int keyLength
    readonly property bool longEnough: keyLength >= 20

    implicitHeight: row.implicitHeight + 24
    radius: 12
    color: longEnough ? Qt.rgba(0.06, 0.6, 0.4, 0.12) : AppTheme.colors.errorContainer
    border.width: 1
    border.color: longEnough ? "#059669" : AppTheme.colors.error

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 12
        spacing: 10
        Icon {
            name: note.longEnough ? "check_circle" : "error"
            size: 20
            color: note.longEnough ? "#059669" : AppTheme.colors.error
        }
        Text {
            objectName: "keyLengthNote"
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: note.longEnough ? AppLocalizations.current.keyFormatGood
                                  : AppLocalizations.current.keyTooShort + " (min. 20 characters)"
            color: note.longEnough ? "#047857" : AppTheme.colors.onErrorContainer
            font.pixelSize: AppTheme.text.bodyMedium.pixelSize
        }
    }
}

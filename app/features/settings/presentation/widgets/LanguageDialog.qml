pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui
import Zarn.Settings

// "Select …": the six languages as radio rows (native name, English name). The radio of the stored
// code is on, rows matching it are highlighted; choosing another row emits `chosen`.
AlertDialogView {
    id: dialog

    property string stored
    property string cancelLabel: "Cancel"
    signal chosen(string code)

    objectName: "languageDialog"

    titleItem: ColumnLayout {
        width: dialog.availableWidth
        spacing: 4
        Text {
            textFormat: Text.PlainText
            text: dialog.title
            color: AppTheme.colors.onSurface
            font.pixelSize: AppTheme.text.headlineSmall.pixelSize
        }
        Repeater {
            model: VoiceProvider.languages
            delegate: Rectangle {
                id: languageRow
                required property string code
                required property string name
                required property string nativeName
                objectName: "language_" + code
                Layout.fillWidth: true
                implicitHeight: 56
                radius: 8
                color: VoiceProvider.matchesLanguage(code, dialog.stored)
                       ? AppTheme.alpha(AppTheme.colors.primary, 0.1) : "transparent"
                TapHandler {
                    onTapped: {
                        if (!VoiceProvider.isSameLanguage(languageRow.code, dialog.stored))
                            dialog.chosen(languageRow.code);
                        dialog.close();
                    }
                }
                RowLayout {
                    anchors.fill: parent
                    anchors.margins: 4
                    RadioButton {
                        objectName: "radio"
                        checked: VoiceProvider.isSameLanguage(languageRow.code, dialog.stored)
                        enabled: false
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        Text {
                            horizontalAlignment: Text.AlignLeft
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            text: languageRow.nativeName
                            color: AppTheme.colors.onSurface
                            font.pixelSize: 16
                        }
                        Text {
                            horizontalAlignment: Text.AlignLeft
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            text: languageRow.name
                            color: AppTheme.colors.onSurfaceVariant
                            font.pixelSize: 13
                        }
                    }
                }
            }
        }
    }

    DialogAction {
        objectName: "languageCancel"
        text: dialog.cancelLabel
        onClicked: dialog.close()
    }
}

import QtQuick
import QtQuick.Layouts
import Zarn.Ui

// A model provider's card: its name and help line, then "Add API Key", or the stored key in masked
// form with "Update" and "Delete".
Rectangle {
    id: card

    property string provider
    property string name
    property string iconName
    property string helpLine
    property string maskedKey
    readonly property AppLocalizationsCatalogue texts: AppLocalizations.current

    signal addRequested()
    signal deleteRequested()

    Layout.fillWidth: true
    implicitHeight: column.implicitHeight + 32
    radius: 12
    color: AppTheme.colors.surfaceContainerLow
    border.width: 1
    border.color: AppTheme.colors.outlineVariant

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        RowLayout {
            spacing: 12
            Icon {
                name: card.iconName
                size: 32
                color: AppTheme.colors.primary
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    textFormat: Text.PlainText
                    text: card.name
                    color: AppTheme.colors.onSurface
                    font.pixelSize: AppTheme.text.titleMedium.pixelSize
                    font.weight: Font.Bold
                }
                Text {
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: card.helpLine
                    color: AppTheme.colors.onSurfaceVariant
                    font.pixelSize: AppTheme.text.bodySmall.pixelSize
                    wrapMode: Text.Wrap
                }
            }
        }
        PrimaryButton {
            objectName: card.provider + "_add"
            visible: card.maskedKey.length === 0
            Layout.fillWidth: true
            label: card.texts.addApiKey
            icon: "add"
            onActivated: card.addRequested()
        }
        Rectangle {
            visible: card.maskedKey.length > 0
            Layout.fillWidth: true
            implicitHeight: storedRow.implicitHeight + 20
            radius: 8
            color: AppTheme.colors.surfaceContainerHigh
            RowLayout {
                id: storedRow
                anchors.fill: parent
                anchors.margins: 10
                spacing: 8
                Icon { name: "check_circle"; size: 20; color: "#2E7D32" }
                Text {
                    textFormat: Text.PlainText
                    text: card.texts.storedApiKeyPrefix
                    color: AppTheme.colors.onSurface
                    font.pixelSize: AppTheme.text.bodyMedium.pixelSize
                }
                Text {
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                    objectName: card.provider + "_masked"
                    Layout.fillWidth: true
                    text: card.maskedKey
                    color: AppTheme.colors.onSurface
                    font.family: "monospace"
                    font.pixelSize: AppTheme.text.bodyMedium.pixelSize
                }
            }
        }
        RowLayout {
            visible: card.maskedKey.length > 0
            Layout.fillWidth: true
            spacing: 12
            SecondaryButton {
                objectName: card.provider + "_update"
                Layout.fillWidth: true
                label: card.texts.updateApiKey
                icon: "edit"
                onActivated: card.addRequested()
            }
            SecondaryButton {
                objectName: card.provider + "_delete"
                Layout.fillWidth: true
                label: card.texts.deleteLabel
                icon: "delete"
                onActivated: card.deleteRequested()
            }
        }
    }
}

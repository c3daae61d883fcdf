pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Zarn.Ui
import Zarn.Settings

// The backend server: its address with change and reset, and the backend accounts with add, switch
// and delete. The active account's key is the backend key.
Rectangle {
    id: card

    readonly property AppLocalizationsCatalogue texts: AppLocalizations.current
    readonly property string shownUrl: ApiKeyProvider.backendUrl.length > 0 ? ApiKeyProvider.backendUrl : ApiKeyProvider.defaultBackendUrl

    signal changeUrlRequested()
    signal resetUrlRequested()
    signal addAccountRequested()
    signal switchRequested(string accountId)
    signal deleteRequested(string accountId, string name)

    objectName: "backendCard"
    Layout.fillWidth: true
    implicitHeight: column.implicitHeight + 32
    radius: 12
    color: AppTheme.colors.secondaryContainer

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        RowLayout {
            spacing: 12
            Icon { name: "cloud"; size: 32; color: AppTheme.colors.secondary }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    textFormat: Text.PlainText
                    text: card.texts.zarnServerTitle
                    color: AppTheme.colors.onSecondaryContainer
                    font.pixelSize: AppTheme.text.titleMedium.pixelSize
                    font.weight: Font.Bold
                }
                Text {
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: card.texts.zarnServerSubtitle
                    color: AppTheme.colors.onSurfaceVariant
                    font.pixelSize: AppTheme.text.bodySmall.pixelSize
                    wrapMode: Text.Wrap
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: urlColumn.implicitHeight + 20
            radius: 8
            color: AppTheme.colors.surface
            ColumnLayout {
                id: urlColumn
                anchors.fill: parent
                anchors.margins: 10
                spacing: 4
                RowLayout {
                    spacing: 6
                    Icon { name: "link"; size: 16; color: AppTheme.colors.onSurfaceVariant }
                    Text {
                        textFormat: Text.PlainText
                        text: card.texts.backendUrlLabel
                        color: AppTheme.colors.onSurfaceVariant
                        font.pixelSize: AppTheme.text.labelSmall.pixelSize
                    }
                }
                Text {
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                    objectName: "backendUrlText"
                    Layout.fillWidth: true
                    text: card.shownUrl
                    color: AppTheme.colors.onSurface
                    font.family: "monospace"
                    font.pixelSize: AppTheme.text.bodyMedium.pixelSize
                    wrapMode: Text.WrapAnywhere
                }
            }
        }

        Text {
            textFormat: Text.PlainText
            text: "Accounts"
            color: AppTheme.colors.onSecondaryContainer
            font.pixelSize: AppTheme.text.titleSmall.pixelSize
            font.weight: Font.Bold
        }

        Rectangle {
            objectName: "noAccountWarning"
            visible: ApiKeyProvider.zarnAccounts.count === 0
            Layout.fillWidth: true
            implicitHeight: warningRow.implicitHeight + 20
            radius: 8
            color: AppTheme.colors.errorContainer
            RowLayout {
                id: warningRow
                anchors.fill: parent
                anchors.margins: 10
                spacing: 8
                Icon { name: "warning"; size: 20; color: AppTheme.colors.error }
                Text {
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: card.texts.apiKeyNotConfigured
                    color: AppTheme.colors.onErrorContainer
                    font.pixelSize: AppTheme.text.bodyMedium.pixelSize
                }
            }
        }

        Repeater {
            model: ApiKeyProvider.zarnAccounts
            delegate: Rectangle {
                id: account
                required property string accountId
                required property string name
                required property string maskedKey
                required property bool active
                required property int index
                objectName: "account_" + index
                Layout.fillWidth: true
                implicitHeight: accountRow.implicitHeight + 20
                radius: 8
                color: active ? AppTheme.colors.primaryContainer : AppTheme.colors.surfaceContainerHigh
                border.width: active ? 1.5 : 0
                border.color: AppTheme.colors.primary

                RowLayout {
                    id: accountRow
                    anchors.fill: parent
                    anchors.margins: 10
                    spacing: 8
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        RowLayout {
                            spacing: 8
                            Icon {
                                name: "person"
                                size: 20
                                color: account.active ? AppTheme.colors.primary : AppTheme.colors.onSurfaceVariant
                            }
                            Text {
                                horizontalAlignment: Text.AlignLeft
                                textFormat: Text.PlainText
                                objectName: "accountName"
                                text: account.name
                                color: AppTheme.colors.onSurface
                                font.pixelSize: AppTheme.text.bodyLarge.pixelSize
                                font.weight: Font.Bold
                                elide: Text.ElideRight
                                Layout.maximumWidth: 240
                            }
                            Rectangle {
                                objectName: "activeBadge"
                                visible: account.active
                                radius: 8
                                color: AppTheme.colors.primary
                                implicitWidth: badgeText.implicitWidth + 12
                                implicitHeight: badgeText.implicitHeight + 4
                                Text {
                                    id: badgeText
                                    textFormat: Text.PlainText
                                    anchors.centerIn: parent
                                    text: "Active"
                                    color: AppTheme.colors.onPrimary
                                    font.pixelSize: AppTheme.text.labelSmall.pixelSize
                                }
                            }
                        }
                        Text {
                            textFormat: Text.PlainText
                            objectName: "accountKey"
                            text: "Key: " + account.maskedKey
                            color: AppTheme.colors.onSurfaceVariant
                            font.family: "monospace"
                            font.pixelSize: AppTheme.text.bodySmall.pixelSize
                        }
                    }
                    // Takes the room left, so that the buttons sit at the row's end.
                    Item {
                        Layout.fillWidth: true
                    }
                    DialogAction {
                        objectName: "switchAccount"
                        visible: !account.active
                        text: "Switch"
                        onClicked: card.switchRequested(account.accountId)
                    }
                    DialogAction {
                        objectName: "deleteAccount"
                        text: card.texts.deleteAccountKey
                        textColor: AppTheme.colors.error
                        onClicked: card.deleteRequested(account.accountId, account.name)
                    }
                }
            }
        }

        SecondaryButton {
            objectName: "addAccount"
            Layout.fillWidth: true
            label: "Add Account"
            icon: "add"
            onActivated: card.addAccountRequested()
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            SecondaryButton {
                objectName: "changeUrl"
                Layout.fillWidth: true
                label: card.texts.changeUrl
                icon: "edit_location"
                onActivated: card.changeUrlRequested()
            }
            SecondaryButton {
                objectName: "resetUrl"
                visible: card.shownUrl !== ApiKeyProvider.defaultBackendUrl
                Layout.fillWidth: true
                label: card.texts.resetUrl
                icon: "restart_alt"
                onActivated: card.resetUrlRequested()
            }
        }
    }
}

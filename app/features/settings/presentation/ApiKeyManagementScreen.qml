pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui
import Zarn.Settings

// The API keys page ("/settings/api-keys"): the three model providers' keys, the backend server and
// its accounts, and deleting every key at once. A stored key shows only as "••••" and its last four.
RoutePage {
    id: screen

    objectName: "apiKeyManagementScreen"
    readonly property AppLocalizationsCatalogue texts: AppLocalizations.current

    // Keys stored elsewhere meanwhile (onboarding) show at once.
    Component.onCompleted: ApiKeyProvider.refresh()

    function confirmDelete(name: string, onConfirmed: var): void {
        ConfirmationDialog.show(screen, texts.deleteApiKeyTitle, texts.deleteApiKeyMessage(name), texts.deleteLabel, true,
                                texts.cancel).then(function (confirmed) {
            if (confirmed === true)
                onConfirmed();
        });
    }

    ApiKeyPage {
        id: page
        onNotice: (text, durationMs, success) => notice.show(text, durationMs, success ? "success" : "plain")
        onFailed: message => ErrorDialog.show(screen, message)
    }

    ModernAppBar {
        id: appBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: screen.texts.apiKeyManagementTitle
        leading: backButton
    }
    IconButton {
        id: backButton
        objectName: "back"
        iconName: "arrow_back"
        ToolTip.text: "Back"
        onClicked: RouterProvider.go("/settings")
    }

    LoadingIndicator {
        objectName: "loadingKeys"
        anchors.centerIn: parent
        visible: ApiKeyProvider.isLoading
        message: screen.texts.loadingApiKeys
    }

    Flickable {
        id: body
        objectName: "apiKeysBody"
        visible: !ApiKeyProvider.isLoading
        anchors.top: appBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        contentWidth: width
        contentHeight: content.implicitHeight + 32
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: content
            width: Math.min(body.width - 32, 800)
            x: (body.width - width) / 2
            y: 16
            spacing: 16

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: infoRow.implicitHeight + 24
                radius: 12
                color: AppTheme.colors.primaryContainer
                RowLayout {
                    id: infoRow
                    anchors.fill: parent
                    anchors.margins: 12
                    spacing: 12
                    Icon { name: "info"; color: AppTheme.colors.onPrimaryContainer }
                    Text {
                        horizontalAlignment: Text.AlignLeft
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: screen.texts.apiKeysInfo
                        color: AppTheme.colors.onPrimaryContainer
                        font.pixelSize: AppTheme.text.bodyMedium.pixelSize
                        wrapMode: Text.Wrap
                    }
                }
            }

            ProviderKeyCard {
                provider: "gemini"
                name: "Google Gemini"
                iconName: "psychology"
                helpLine: screen.texts.geminiKeyHelp
                maskedKey: ApiKeyProvider.maskedGeminiKey
                onAddRequested: keyDialog.ask("gemini", "Gemini API Key")
                onDeleteRequested: screen.confirmDelete(name, () => page.deleteKey("gemini"))
            }
            ProviderKeyCard {
                provider: "openai"
                name: "OpenAI"
                iconName: "smart_toy"
                helpLine: screen.texts.openAiKeyHelp
                maskedKey: ApiKeyProvider.maskedOpenAiKey
                onAddRequested: keyDialog.ask("openai", screen.texts.openAiKeyDialogTitle)
                onDeleteRequested: screen.confirmDelete(name, () => page.deleteKey("openai"))
            }
            ProviderKeyCard {
                provider: "claude"
                name: "Anthropic Claude"
                iconName: "auto_awesome"
                helpLine: screen.texts.claudeKeyHelp
                maskedKey: ApiKeyProvider.maskedClaudeKey
                onAddRequested: keyDialog.ask("claude", screen.texts.claudeKeyDialogTitle)
                onDeleteRequested: screen.confirmDelete(name, () => page.deleteKey("claude"))
            }

            BackendServerCard {
                onChangeUrlRequested: urlDialog.ask(shownUrl)
                onResetUrlRequested: {
                    ConfirmationDialog.show(screen, screen.texts.resetBackendUrlTitle,
                                            screen.texts.resetBackendUrlMessage(ApiKeyProvider.defaultBackendUrl),
                                            screen.texts.resetLabel, false, screen.texts.cancel).then(function (confirmed) {
                        if (confirmed === true)
                            page.resetBackendUrl();
                    });
                }
                onAddAccountRequested: accountDialog.ask()
                onSwitchRequested: accountId => page.switchAccount(accountId)
                onDeleteRequested: (accountId, name) => screen.confirmDelete(name, () => page.removeAccount(accountId))
            }

            SecondaryButton {
                objectName: "deleteAllKeys"
                visible: ApiKeyProvider.hasAnyKey
                Layout.fillWidth: true
                label: screen.texts.deleteAllApiKeys
                icon: "delete_forever"
                onActivated: {
                    ConfirmationDialog.show(screen, screen.texts.deleteAllApiKeys, screen.texts.deleteAllApiKeysMessage,
                                            screen.texts.deleteLabel, true, screen.texts.cancel).then(function (confirmed) {
                        if (confirmed === true)
                            page.deleteAllKeys();
                    });
                }
            }
        }
    }

    // A provider's key: always starts empty, also to replace a stored one.
    SettingsFormDialog {
        id: keyDialog
        objectName: "keyDialog"
        property string provider
        function ask(provider: string, title: string): void {
            keyDialog.provider = provider;
            keyDialog.title = title;
            keyInput.clear();
            open();
        }
        ApiKeyInput {
            id: keyInput
            Layout.fillWidth: true
            labelText: screen.texts.apiKeyFieldLabel
            hintText: screen.texts.apiKeyFieldHint
            page: page
        }
        DialogAction {
            objectName: "getApiKey"
            text: screen.texts.getApiKey + "  ↗"
            onClicked: notice.show(screen.texts.getYourKeyAt + page.keyPageAddress(keyDialog.provider), 4000, "plain")
        }
        actions: [
            DialogAction {
                objectName: "keyCancel"
                text: screen.texts.cancel
                onClicked: keyDialog.close()
            },
            DialogAction {
                objectName: "keySave"
                text: screen.texts.saveLabel
                onClicked: {
                    if (!keyInput.validate())
                        return;
                    keyDialog.close();
                    page.saveKey(keyDialog.provider, keyInput.text);
                }
            }
        ]
    }

    // The backend address, checked as typed.
    SettingsFormDialog {
        id: urlDialog
        objectName: "urlDialog"
        property string error
        function ask(url: string): void {
            urlField.text = url;
            error = "";
            open();
        }
        function save(): void {
            const url = urlField.text;
            error = page.validateBackendUrl(url);
            if (error.length > 0)
                return;
            close();
            if (!page.isUnencryptedRemote(url)) {
                page.saveBackendUrl(url);
                return;
            }
            // The backend key would cross the network in the clear: only on the user's word.
            ConfirmationDialog.show(screen, screen.texts.unencryptedUrlTitle, screen.texts.unencryptedUrlMessage,
                                    screen.texts.saveAnyway, true, screen.texts.cancel).then(function (confirmed) {
                if (confirmed === true)
                    page.saveBackendUrl(url);
            });
        }
        title: screen.texts.changeBackendUrlTitle
        Text {
            textFormat: Text.PlainText
            text: screen.texts.backendUrlLabel
            color: urlDialog.error.length > 0 ? AppTheme.colors.error : AppTheme.colors.onSurfaceVariant
            font.pixelSize: AppTheme.text.labelLarge.pixelSize
        }
        TextField {
            id: urlField
            objectName: "urlField"
            horizontalAlignment: TextInput.AlignLeft
            Layout.fillWidth: true
            placeholderText: ApiKeyProvider.defaultBackendUrl  // own text: the built-in address
            // The icon stands at the start: on the right in a right-to-left layout.
            leftPadding: LayoutMirroring.enabled ? 0 : 44
            rightPadding: LayoutMirroring.enabled ? 44 : 0
            selectByMouse: true
            onTextEdited: if (urlDialog.error.length > 0) urlDialog.error = page.validateBackendUrl(text)
            onAccepted: urlDialog.save()
            Icon {
                name: "link"
                size: 20
                color: AppTheme.colors.onSurfaceVariant
                anchors.left: parent.left
                anchors.leftMargin: 14
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        Text {
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
            objectName: "urlError"
            Layout.fillWidth: true
            visible: urlDialog.error.length > 0
            text: urlDialog.error
            color: AppTheme.colors.error
            font.pixelSize: AppTheme.text.bodySmall.pixelSize
            wrapMode: Text.Wrap
        }
        Text {
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: screen.texts.changeBackendUrlHelp
            color: AppTheme.colors.onSurfaceVariant
            font.pixelSize: AppTheme.text.bodySmall.pixelSize
            wrapMode: Text.Wrap
        }
        actions: [
            DialogAction {
                objectName: "urlCancel"
                text: screen.texts.cancel
                onClicked: urlDialog.close()
            },
            DialogAction {
                objectName: "urlSave"
                text: screen.texts.saveLabel
                onClicked: urlDialog.save()
            }
        ]
    }

    // A backend account: a name (spaces count) and its key.
    SettingsFormDialog {
        id: accountDialog
        objectName: "accountDialog"
        property string nameError
        function ask(): void {
            nameField.text = "";
            nameError = "";
            accountKey.clear();
            open();
        }
        title: "Add ZARN Account"
        Text {
            textFormat: Text.PlainText
            text: "Account Name"
            color: accountDialog.nameError.length > 0 ? AppTheme.colors.error : AppTheme.colors.onSurfaceVariant
            font.pixelSize: AppTheme.text.labelLarge.pixelSize
        }
        TextField {
            id: nameField
            objectName: "accountNameField"
            horizontalAlignment: TextInput.AlignLeft
            Layout.fillWidth: true
            placeholderText: "e.g. Personal, Work"
            selectByMouse: true
            onTextEdited: if (accountDialog.nameError.length > 0) accountDialog.nameError = page.validateAccountName(text)
        }
        Text {
            textFormat: Text.PlainText
            objectName: "accountNameError"
            visible: accountDialog.nameError.length > 0
            text: accountDialog.nameError
            color: AppTheme.colors.error
            font.pixelSize: AppTheme.text.bodySmall.pixelSize
        }
        ApiKeyInput {
            id: accountKey
            Layout.fillWidth: true
            labelText: "API Key"
            hintText: "Paste your ZARN API Key"
            page: page
        }
        actions: [
            DialogAction {
                objectName: "accountCancel"
                text: screen.texts.cancel
                onClicked: accountDialog.close()
            },
            DialogAction {
                objectName: "accountSave"
                text: screen.texts.saveLabel
                onClicked: {
                    accountDialog.nameError = page.validateAccountName(nameField.text);
                    const keyValid = accountKey.validate();
                    if (accountDialog.nameError.length > 0 || !keyValid)
                        return;
                    accountDialog.close();
                    page.addAccount(nameField.text, accountKey.text);
                }
            }
        ]
    }

    SettingsNotice {
        id: notice
    }
}

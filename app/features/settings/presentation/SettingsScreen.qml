pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui
import Zarn.Settings

// The settings home ("/settings"): appearance, the AI and MCP pages, developer switches and tools,
// about, automatic updates and the licences. The reset of the shipped servers and the licences open
// on top of it, inside the page.
RoutePage {
    id: screen

    objectName: "settingsScreen"
    readonly property AppLocalizationsCatalogue texts: AppLocalizations.current

    function openReset(): void { pages.push(resetPage) }
    function openLicenses(): void { pages.push(licensesPage) }

    SettingsHome {
        id: home
        onNotice: (text, durationMs) => notice.show(text, durationMs, "plain")
        onFailed: message => ErrorDialog.show(screen, message)
    }

    StackView {
        id: pages
        objectName: "settingsPages"
        anchors.fill: parent
        initialItem: homePage
    }

    Component {
        id: homePage
        Item {
            objectName: "settingsHome"
            ModernAppBar {
                id: appBar
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                title: screen.texts.settings
                leading: backButton
            }
            IconButton {
                id: backButton
                objectName: "back"
                iconName: "arrow_back"
                ToolTip.text: "Back"
                onClicked: RouterProvider.go("/")
            }
            Flickable {
                id: list
                objectName: "settingsList"
                anchors.top: appBar.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                clip: true
                contentWidth: width
                contentHeight: column.implicitHeight + 24
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}

                ColumnLayout {
                    id: column
                    width: Math.min(list.width, 840)
                    x: (list.width - width) / 2
                    spacing: 0

                    SettingsHomeSection {
                        title: screen.texts.settingsAppearance
                        SettingsHomeTile {
                            objectName: "themeTile"
                            iconName: "palette"
                            title: screen.texts.settingsTheme
                            subtitle: ThemeModeProvider.state === ThemeModeProvider.Light ? screen.texts.themeLight
                                    : ThemeModeProvider.state === ThemeModeProvider.Dark ? screen.texts.themeDark
                                    : screen.texts.themeSystem
                            onClicked: themeDialog.open()
                        }
                        SettingsHomeTile {
                            objectName: "languageTile"
                            iconName: "language"
                            title: screen.texts.settingsLanguage
                            subtitle: home.languageName
                            onClicked: languageDialog.openWith(home.languageCode)
                        }
                    }
                    SettingsHomeSection {
                        title: screen.texts.settingsAiConfiguration
                        SettingsHomeTile {
                            objectName: "apiKeysTile"
                            iconName: "key"
                            title: screen.texts.settingsApiKeys
                            subtitle: screen.texts.settingsApiKeysSubtitle
                            leads: true
                            onClicked: RouterProvider.go("/settings/api-keys")
                        }
                        SettingsHomeTile {
                            objectName: "systemPromptTile"
                            iconName: "psychology"
                            title: screen.texts.settingsSystemPrompt
                            subtitle: screen.texts.settingsSystemPromptSubtitle
                            leads: true
                            onClicked: RouterProvider.go("/settings/system-prompt")
                        }
                        SettingsHomeTile {
                            objectName: "summaryTile"
                            iconName: "summarize"
                            title: screen.texts.settingsSummary
                            subtitle: screen.texts.settingsSummarySubtitle
                            leads: true
                            onClicked: RouterProvider.go("/settings/summary")
                        }
                    }
                    SettingsHomeSection {
                        title: screen.texts.settingsMcpConfiguration
                        SettingsHomeTile {
                            objectName: "mcpTile"
                            iconName: "dns"
                            title: screen.texts.settingsMcpServer
                            subtitle: screen.texts.settingsMcpServerSubtitle
                            leads: true
                            onClicked: RouterProvider.go("/settings/mcp")
                        }
                        SettingsHomeTile {
                            objectName: "marketplaceTile"
                            iconName: "storefront"
                            title: "MCP Marketplace"
                            subtitle: "Discover and install new tools"
                            leads: true
                            onClicked: RouterProvider.go("/settings/marketplace")
                        }
                        SettingsHomeTile {
                            objectName: "addonsTile"
                            iconName: "extension"
                            title: screen.texts.settingsAddons
                            subtitle: screen.texts.settingsAddonsSubtitle
                            leads: true
                            onClicked: RouterProvider.go("/addons")
                        }
                    }
                    SettingsHomeSection {
                        title: screen.texts.settingsDeveloper
                        SettingsHomeTile {
                            objectName: "debugTile"
                            iconName: "bug_report"
                            title: screen.texts.settingsDebugMode
                            subtitle: screen.texts.settingsDebugModeSubtitle
                            hasSwitch: true
                            switchOn: home.debugMode
                            onSwitched: value => home.setDebugMode(value)
                        }
                        SettingsHomeTile {
                            objectName: "errorDetailsTile"
                            iconName: "error_outline"
                            title: screen.texts.settingsShowErrorDetails
                            subtitle: screen.texts.settingsShowErrorDetailsSubtitle
                            hasSwitch: true
                            switchOn: home.showErrorDetails
                            onSwitched: home.toggleErrorDetails()
                        }
                        SettingsHomeTile {
                            objectName: "resetServersTile"
                            iconName: "restart_alt"
                            title: screen.texts.settingsResetBundledServers
                            subtitle: screen.texts.settingsResetBundledServersSubtitle
                            leads: true
                            onClicked: screen.openReset()
                        }
                        SettingsHomeTile {
                            objectName: "backendTestTile"
                            iconName: "cloud_sync"
                            title: "Backend Test"
                            subtitle: "Test backend services"
                            leads: true
                            onClicked: RouterProvider.go("/debug/backend")
                        }
                        SettingsHomeTile {
                            objectName: "mcpTesterTile"
                            iconName: "science"
                            title: "MCP Server Tester"
                            subtitle: "Test remote MCP servers"
                            leads: true
                            onClicked: RouterProvider.push("/mcp-tester")
                        }
                    }
                    SettingsHomeSection {
                        title: screen.texts.settingsAbout
                        SettingsHomeTile {
                            objectName: "aboutTile"
                            iconName: "info_outline"
                            title: screen.texts.settingsAbout + " ZARN"
                            subtitle: screen.texts.settingsVersion + " " + home.version
                            onClicked: aboutDialog.open()
                        }
                        SettingsHomeTile {
                            objectName: "checkUpdatesTile"
                            iconName: "system_update"
                            title: "Check for Updates"
                            subtitle: "Check for new versions"
                            onClicked: home.checkForUpdates()
                        }
                    }
                    SettingsHomeSection {
                        title: "Auto Update"
                        SettingsHomeTile {
                            objectName: "updateOnStartupTile"
                            iconName: "update"
                            title: "Check on Startup"
                            subtitle: "Run an update check when the app starts"
                            hasSwitch: true
                            switchOn: home.autoUpdateOnStartup
                            onSwitched: value => home.setAutoUpdateOnStartup(value)
                        }
                        SettingsHomeTile {
                            objectName: "intervalTile"
                            iconName: "schedule"
                            title: "Scheduled Check Interval"
                            subtitle: home.intervalText
                            onClicked: intervalDialog.openWith(home.intervalSeconds)
                        }
                    }
                    SettingsHomeTile {
                        objectName: "licensesTile"
                        iconName: "description"
                        title: screen.texts.settingsLicenses
                        leads: true
                        onClicked: screen.openLicenses()
                    }
                }
            }
        }
    }

    Component {
        id: resetPage
        ResetBundledServersScreen {
            onClosed: pages.pop()
        }
    }
    Component {
        id: licensesPage
        LicensesPage {
            onClosed: pages.pop()
        }
    }

    // The theme: a three-part choice; another part applies at once and closes.
    SettingsFormDialog {
        id: themeDialog
        objectName: "themeDialog"
        title: screen.texts.chooseTheme
        RowLayout {
            id: themeSegments
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: [
                    { mode: ThemeModeProvider.Light, icon: "light_mode", label: screen.texts.themeLight, name: "light" },
                    { mode: ThemeModeProvider.Dark, icon: "dark_mode", label: screen.texts.themeDark, name: "dark" },
                    { mode: ThemeModeProvider.System, icon: "brightness_auto", label: screen.texts.themeSystem, name: "system" }
                ]
                delegate: AbstractButton {
                    id: segment
                    required property var modelData
                    required property int index
                    readonly property bool selected: ThemeModeProvider.state === modelData.mode
                    objectName: "theme_" + modelData.name
                    // Equal parts whatever their words: the layout would share the room by content.
                    Layout.preferredWidth: (themeSegments.width - 2 * themeSegments.spacing) / 3
                    Layout.fillWidth: true
                    implicitHeight: 44
                    // Keeps the content off the rounded ends.
                    leftPadding: 12
                    rightPadding: 12
                    onClicked: {
                        if (!selected)
                            ThemeModeProvider.setMode(modelData.mode);
                        themeDialog.close();
                    }
                    background: Rectangle {
                        radius: height / 2
                        color: segment.selected ? AppTheme.colors.secondaryContainer : "transparent"
                        border.width: 1
                        border.color: AppTheme.colors.outline
                    }
                    // The control sizes its content item to the padded area: the row is centred in it.
                    contentItem: Item {
                        implicitHeight: 24
                        Row {
                            objectName: "themeContent"
                            spacing: 6
                            anchors.centerIn: parent
                            width: Math.min(implicitWidth, parent.width)
                            Icon {
                                objectName: "themeIcon"
                                anchors.verticalCenter: parent.verticalCenter
                                name: segment.modelData.icon
                                size: 18
                                color: segment.selected ? AppTheme.colors.onSecondaryContainer : AppTheme.colors.onSurface
                            }
                            Text {
                                objectName: "themeLabel"
                                anchors.verticalCenter: parent.verticalCenter
                                // Beside the 18 px icon and the row's spacing.
                                width: Math.min(implicitWidth, segment.availableWidth - 24)
                                elide: Text.ElideRight
                                textFormat: Text.PlainText
                                text: segment.modelData.label
                                color: segment.selected ? AppTheme.colors.onSecondaryContainer : AppTheme.colors.onSurface
                                font.pixelSize: AppTheme.text.labelLarge.pixelSize
                            }
                        }
                    }
                }
            }
        }
    }

    // The language: three rows in a fixed order; another row applies at once and closes.
    SettingsFormDialog {
        id: languageDialog
        objectName: "languageDialog"
        property string current: "en"
        function openWith(code: string): void {
            current = code;
            open();
        }
        title: screen.texts.chooseLanguage
        Repeater {
            model: [{ code: "en", name: "English" }, { code: "ar", name: "العربية" }, { code: "fr", name: "Français" }]
            delegate: RadioButton {
                id: languageRow
                required property var modelData
                objectName: "language_" + modelData.code
                Layout.fillWidth: true
                text: modelData.name
                // Each name at the row's start, whatever its own writing direction.
                contentItem: Text {
                    textFormat: Text.PlainText
                    text: languageRow.text
                    leftPadding: languageRow.mirrored ? 0 : languageRow.indicator.width + languageRow.spacing
                    rightPadding: languageRow.mirrored ? languageRow.indicator.width + languageRow.spacing : 0
                    horizontalAlignment: Text.AlignLeft
                    verticalAlignment: Text.AlignVCenter
                    color: AppTheme.colors.onSurface
                    font.pixelSize: AppTheme.text.bodyLarge.pixelSize
                }
                checked: languageDialog.current === modelData.code
                onClicked: {
                    languageDialog.close();
                    home.chooseLanguage(modelData.code);
                }
            }
        }
    }

    // The interval in seconds: a whole number, kept within 5 minutes and 24 hours.
    SettingsFormDialog {
        id: intervalDialog
        objectName: "intervalDialog"
        function openWith(seconds: int): void {
            intervalField.text = String(seconds);
            open();
            intervalField.forceActiveFocus();
        }
        title: "Set Check Interval (seconds)"
        TextField {
            id: intervalField
            objectName: "intervalField"
            horizontalAlignment: TextInput.AlignLeft
            Layout.fillWidth: true
            placeholderText: "e.g. 3600 for 1 hour"
            inputMethodHints: Qt.ImhDigitsOnly
            selectByMouse: true
            onAccepted: intervalSave.clicked()
        }
        actions: [
            DialogAction {
                objectName: "intervalCancel"
                text: "Cancel"
                onClicked: intervalDialog.close()
            },
            DialogAction {
                id: intervalSave
                objectName: "intervalSave"
                text: "Save"
                onClicked: {
                    intervalDialog.close();
                    home.saveInterval(intervalField.text);
                }
            }
        ]
    }

    // About: the name, the icon, the suite, the description; the licences or close.
    SettingsFormDialog {
        id: aboutDialog
        objectName: "aboutDialog"
        title: "ZARN"
        RowLayout {
            Layout.fillWidth: true
            spacing: 16
            Icon {
                name: "chat_bubble_outline"
                size: 48
                color: AppTheme.colors.primary
                Layout.alignment: Qt.AlignTop
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 8
                Text {
                    textFormat: Text.PlainText
                    text: home.version
                    color: AppTheme.colors.onSurfaceVariant
                    font.pixelSize: AppTheme.text.bodyMedium.pixelSize
                }
                Text {
                    textFormat: Text.PlainText
                    text: "Orvantis"
                    color: AppTheme.colors.onSurfaceVariant
                    font.pixelSize: AppTheme.text.bodySmall.pixelSize
                }
            }
        }
        Text {
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: "A multi-platform AI assistant with advanced features including chat, voice interaction, and Model Context Protocol integration."
            color: AppTheme.colors.onSurface
            font.pixelSize: AppTheme.text.bodyMedium.pixelSize
            wrapMode: Text.Wrap
        }
        actions: [
            DialogAction {
                objectName: "aboutLicenses"
                text: screen.texts.settingsLicenses
                onClicked: {
                    aboutDialog.close();
                    screen.openLicenses();
                }
            },
            DialogAction {
                objectName: "aboutClose"
                text: "Close"
                onClicked: aboutDialog.close()
            }
        ]
    }

    SettingsNotice {
        id: notice
    }
}

/*
 * Turns a text key into wording in one language, for C++ callers and, through Qt's meta-object
 * system, for QML. A read of a text runs one way: the property calls its getter, the getter passes
 * its own name as a string to text(), and text() looks that up in the table the concrete subclass
 * returns. The subclasses differ only in language code and table. The properties are CONSTANT and
 * have no change signal, so a binding does not refresh by itself: a language switch has to hand
 * the screens another catalogue object. The delegate at the end is where such an object is
 * obtained from a locale name.
 */
#pragma once

#include <QHash>
#include <QLocale>
#include <QObject>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace zarn {

// The catalogue of the texts that localised screens show, one text per key. Three catalogues,
// English, French and Arabic, are the application's own tables; a catalogue holds no state.
//
// Adding a key: one Q_PROPERTY and getter here (a key whose text takes values is a Q_INVOKABLE
// taking them), and one row in each of the three tables in app_localizations.cpp. A test checks
// that the three tables hold the same keys.
class AppLocalizations : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString localeName READ localeName CONSTANT)
    Q_PROPERTY(QString cancel READ cancel CONSTANT)
    Q_PROPERTY(QString ok READ ok CONSTANT)
    Q_PROPERTY(QString retry READ retry CONSTANT)
    Q_PROPERTY(QString clear READ clear CONSTANT)
    Q_PROPERTY(QString settings READ settings CONSTANT)
    Q_PROPERTY(QString arguments READ arguments CONSTANT)
    Q_PROPERTY(QString aiSummary READ aiSummary CONSTANT)
    Q_PROPERTY(QString aiThinking READ aiThinking CONSTANT)
    Q_PROPERTY(QString stop READ stop CONSTANT)
    // The settings home, the shipped-servers reset, the API keys page and its backend card.
    Q_PROPERTY(QString settingsAppearance READ settingsAppearance CONSTANT)
    Q_PROPERTY(QString settingsTheme READ settingsTheme CONSTANT)
    Q_PROPERTY(QString settingsLanguage READ settingsLanguage CONSTANT)
    Q_PROPERTY(QString settingsAiConfiguration READ settingsAiConfiguration CONSTANT)
    Q_PROPERTY(QString settingsApiKeys READ settingsApiKeys CONSTANT)
    Q_PROPERTY(QString settingsApiKeysSubtitle READ settingsApiKeysSubtitle CONSTANT)
    Q_PROPERTY(QString settingsSystemPrompt READ settingsSystemPrompt CONSTANT)
    Q_PROPERTY(QString settingsSystemPromptSubtitle READ settingsSystemPromptSubtitle CONSTANT)
    Q_PROPERTY(QString settingsSummary READ settingsSummary CONSTANT)
    Q_PROPERTY(QString settingsSummarySubtitle READ settingsSummarySubtitle CONSTANT)
    Q_PROPERTY(QString settingsMcpConfiguration READ settingsMcpConfiguration CONSTANT)
    Q_PROPERTY(QString settingsMcpServer READ settingsMcpServer CONSTANT)
    Q_PROPERTY(QString settingsMcpServerSubtitle READ settingsMcpServerSubtitle CONSTANT)
    Q_PROPERTY(QString settingsAddons READ settingsAddons CONSTANT)
    Q_PROPERTY(QString settingsAddonsSubtitle READ settingsAddonsSubtitle CONSTANT)
    Q_PROPERTY(QString settingsDeveloper READ settingsDeveloper CONSTANT)
    Q_PROPERTY(QString settingsDebugMode READ settingsDebugMode CONSTANT)
    Q_PROPERTY(QString settingsDebugModeSubtitle READ settingsDebugModeSubtitle CONSTANT)
    Q_PROPERTY(QString debugModeEnabled READ debugModeEnabled CONSTANT)
    Q_PROPERTY(QString debugModeDisabled READ debugModeDisabled CONSTANT)
    Q_PROPERTY(QString settingsShowErrorDetails READ settingsShowErrorDetails CONSTANT)
    Q_PROPERTY(QString settingsShowErrorDetailsSubtitle READ settingsShowErrorDetailsSubtitle CONSTANT)
    Q_PROPERTY(QString settingsResetBundledServers READ settingsResetBundledServers CONSTANT)
    Q_PROPERTY(QString settingsResetBundledServersSubtitle READ settingsResetBundledServersSubtitle CONSTANT)
    Q_PROPERTY(QString settingsAbout READ settingsAbout CONSTANT)
    Q_PROPERTY(QString settingsVersion READ settingsVersion CONSTANT)
    Q_PROPERTY(QString settingsLicenses READ settingsLicenses CONSTANT)
    Q_PROPERTY(QString languageChangedToEnglish READ languageChangedToEnglish CONSTANT)
    Q_PROPERTY(QString languageChangedToFrench READ languageChangedToFrench CONSTANT)
    Q_PROPERTY(QString languageChangedToArabic READ languageChangedToArabic CONSTANT)
    Q_PROPERTY(QString resetServersHeading READ resetServersHeading CONSTANT)
    Q_PROPERTY(QString resetServersExplanation READ resetServersExplanation CONSTANT)
    Q_PROPERTY(QString resetServersButton READ resetServersButton CONSTANT)
    Q_PROPERTY(QString resetServersSuccessTitle READ resetServersSuccessTitle CONSTANT)
    Q_PROPERTY(QString resetServersErrorTitle READ resetServersErrorTitle CONSTANT)
    Q_PROPERTY(QString resetServersFailed READ resetServersFailed CONSTANT)
    Q_PROPERTY(QString resetServersSuccessMessage READ resetServersSuccessMessage CONSTANT)
    Q_PROPERTY(QString apiKeyManagementTitle READ apiKeyManagementTitle CONSTANT)
    Q_PROPERTY(QString loadingApiKeys READ loadingApiKeys CONSTANT)
    Q_PROPERTY(QString apiKeysInfo READ apiKeysInfo CONSTANT)
    Q_PROPERTY(QString geminiKeyHelp READ geminiKeyHelp CONSTANT)
    Q_PROPERTY(QString openAiKeyHelp READ openAiKeyHelp CONSTANT)
    Q_PROPERTY(QString claudeKeyHelp READ claudeKeyHelp CONSTANT)
    Q_PROPERTY(QString addApiKey READ addApiKey CONSTANT)
    Q_PROPERTY(QString storedApiKeyPrefix READ storedApiKeyPrefix CONSTANT)
    Q_PROPERTY(QString updateApiKey READ updateApiKey CONSTANT)
    Q_PROPERTY(QString deleteLabel READ deleteLabel CONSTANT)
    Q_PROPERTY(QString deleteAllApiKeys READ deleteAllApiKeys CONSTANT)
    Q_PROPERTY(QString openAiKeyDialogTitle READ openAiKeyDialogTitle CONSTANT)
    Q_PROPERTY(QString claudeKeyDialogTitle READ claudeKeyDialogTitle CONSTANT)
    Q_PROPERTY(QString apiKeyFieldLabel READ apiKeyFieldLabel CONSTANT)
    Q_PROPERTY(QString apiKeyFieldHint READ apiKeyFieldHint CONSTANT)
    Q_PROPERTY(QString getApiKey READ getApiKey CONSTANT)
    Q_PROPERTY(QString getYourKeyAt READ getYourKeyAt CONSTANT)
    Q_PROPERTY(QString saveLabel READ saveLabel CONSTANT)
    Q_PROPERTY(QString apiKeySaved READ apiKeySaved CONSTANT)
    Q_PROPERTY(QString deleteApiKeyTitle READ deleteApiKeyTitle CONSTANT)
    Q_PROPERTY(QString apiKeyDeleted READ apiKeyDeleted CONSTANT)
    Q_PROPERTY(QString deleteApiKeyFailed READ deleteApiKeyFailed CONSTANT)
    Q_PROPERTY(QString deleteAllApiKeysMessage READ deleteAllApiKeysMessage CONSTANT)
    Q_PROPERTY(QString allApiKeysDeleted READ allApiKeysDeleted CONSTANT)
    Q_PROPERTY(QString deleteAllApiKeysFailed READ deleteAllApiKeysFailed CONSTANT)
    Q_PROPERTY(QString zarnServerTitle READ zarnServerTitle CONSTANT)
    Q_PROPERTY(QString zarnServerSubtitle READ zarnServerSubtitle CONSTANT)
    Q_PROPERTY(QString backendUrlLabel READ backendUrlLabel CONSTANT)
    Q_PROPERTY(QString apiKeyNotConfigured READ apiKeyNotConfigured CONSTANT)
    Q_PROPERTY(QString changeUrl READ changeUrl CONSTANT)
    Q_PROPERTY(QString resetUrl READ resetUrl CONSTANT)
    Q_PROPERTY(QString deleteAccountKey READ deleteAccountKey CONSTANT)
    Q_PROPERTY(QString changeBackendUrlTitle READ changeBackendUrlTitle CONSTANT)
    Q_PROPERTY(QString changeBackendUrlHelp READ changeBackendUrlHelp CONSTANT)
    Q_PROPERTY(QString backendUrlEmpty READ backendUrlEmpty CONSTANT)
    Q_PROPERTY(QString backendUrlWithoutScheme READ backendUrlWithoutScheme CONSTANT)
    Q_PROPERTY(QString backendUrlInvalid READ backendUrlInvalid CONSTANT)
    Q_PROPERTY(QString backendUrlSaved READ backendUrlSaved CONSTANT)
    Q_PROPERTY(QString backendUrlSaveFailed READ backendUrlSaveFailed CONSTANT)
    Q_PROPERTY(QString resetBackendUrlTitle READ resetBackendUrlTitle CONSTANT)
    Q_PROPERTY(QString resetLabel READ resetLabel CONSTANT)
    Q_PROPERTY(QString backendUrlReset READ backendUrlReset CONSTANT)
    Q_PROPERTY(QString backendUrlResetFailed READ backendUrlResetFailed CONSTANT)
    Q_PROPERTY(QString unencryptedUrlTitle READ unencryptedUrlTitle CONSTANT)
    Q_PROPERTY(QString unencryptedUrlMessage READ unencryptedUrlMessage CONSTANT)
    Q_PROPERTY(QString saveAnyway READ saveAnyway CONSTANT)
    // The onboarding wizard.
    Q_PROPERTY(QString onboardingTitle READ onboardingTitle CONSTANT)
    Q_PROPERTY(QString onboardingSubtitle READ onboardingSubtitle CONSTANT)
    Q_PROPERTY(QString chooseLanguage READ chooseLanguage CONSTANT)
    Q_PROPERTY(QString chooseTheme READ chooseTheme CONSTANT)
    // The home page's theme button.
    Q_PROPERTY(QString toggleTheme READ toggleTheme CONSTANT)
    Q_PROPERTY(QString zarnKeyStepLabel READ zarnKeyStepLabel CONSTANT)
    Q_PROPERTY(QString aiProviderStepLabel READ aiProviderStepLabel CONSTANT)
    Q_PROPERTY(QString continueLabel READ continueLabel CONSTANT)
    Q_PROPERTY(QString back READ back CONSTANT)
    Q_PROPERTY(QString themeLight READ themeLight CONSTANT)
    Q_PROPERTY(QString themeDark READ themeDark CONSTANT)
    Q_PROPERTY(QString themeSystem READ themeSystem CONSTANT)
    Q_PROPERTY(QString secureConnection READ secureConnection CONSTANT)
    Q_PROPERTY(QString connectToZarn READ connectToZarn CONSTANT)
    Q_PROPERTY(QString connectToZarnDescription READ connectToZarnDescription CONSTANT)
    Q_PROPERTY(QString zarnApiKeyLabel READ zarnApiKeyLabel CONSTANT)
    Q_PROPERTY(QString zarnApiKeyHint READ zarnApiKeyHint CONSTANT)
    Q_PROPERTY(QString howToGetKey READ howToGetKey CONSTANT)
    Q_PROPERTY(QString howToGetKeyStep1 READ howToGetKeyStep1 CONSTANT)
    Q_PROPERTY(QString howToGetKeyStep2 READ howToGetKeyStep2 CONSTANT)
    Q_PROPERTY(QString howToGetKeyStep3 READ howToGetKeyStep3 CONSTANT)
    Q_PROPERTY(QString howToGetKeyStep4 READ howToGetKeyStep4 CONSTANT)
    Q_PROPERTY(QString openZarnPortal READ openZarnPortal CONSTANT)
    Q_PROPERTY(QString keyTooShort READ keyTooShort CONSTANT)
    Q_PROPERTY(QString keyFormatGood READ keyFormatGood CONSTANT)
    Q_PROPERTY(QString aiPowered READ aiPowered CONSTANT)
    Q_PROPERTY(QString chooseAiProvider READ chooseAiProvider CONSTANT)
    Q_PROPERTY(QString chooseAiProviderDescription READ chooseAiProviderDescription CONSTANT)
    Q_PROPERTY(QString providerKeyHint READ providerKeyHint CONSTANT)
    Q_PROPERTY(QString openPortal READ openPortal CONSTANT)
    Q_PROPERTY(QString comingSoon READ comingSoon CONSTANT)
    Q_PROPERTY(QString providerSupportLine1 READ providerSupportLine1 CONSTANT)
    Q_PROPERTY(QString providerSupportLine2 READ providerSupportLine2 CONSTANT)
    Q_PROPERTY(QString getStarted READ getStarted CONSTANT)
    // The chat screen and its empty state.
    Q_PROPERTY(QString chatTitle READ chatTitle CONSTANT)
    Q_PROPERTY(QString keyboardShortcuts READ keyboardShortcuts CONSTANT)
    Q_PROPERTY(QString clearConversationTooltip READ clearConversationTooltip CONSTANT)
    Q_PROPERTY(QString testToolCallTooltip READ testToolCallTooltip CONSTANT)
    Q_PROPERTY(QString askMeAnything READ askMeAnything CONSTANT)
    Q_PROPERTY(QString clearConversationTitle READ clearConversationTitle CONSTANT)
    Q_PROPERTY(QString clearConversationMessage READ clearConversationMessage CONSTANT)
    Q_PROPERTY(QString enterToSend READ enterToSend CONSTANT)
    Q_PROPERTY(QString enterToSendSubtitle READ enterToSendSubtitle CONSTANT)
    Q_PROPERTY(QString ctrlEnterToSend READ ctrlEnterToSend CONSTANT)
    Q_PROPERTY(QString ctrlEnterToSendSubtitle READ ctrlEnterToSendSubtitle CONSTANT)
    Q_PROPERTY(QString tips READ tips CONSTANT)
    Q_PROPERTY(QString tipEscToClear READ tipEscToClear CONSTANT)
    Q_PROPERTY(QString tipCtrlKToClear READ tipCtrlKToClear CONSTANT)
    Q_PROPERTY(QString startConversation READ startConversation CONSTANT)
    Q_PROPERTY(QString startConversationSubtitle READ startConversationSubtitle CONSTANT)
    Q_PROPERTY(QString suggestionTabOrganization READ suggestionTabOrganization CONSTANT)
    Q_PROPERTY(QString suggestionTabProjects READ suggestionTabProjects CONSTANT)
    Q_PROPERTY(QString suggestionTabTasks READ suggestionTabTasks CONSTANT)
    Q_PROPERTY(QString suggestionTabFiles READ suggestionTabFiles CONSTANT)
    Q_PROPERTY(QString suggestionTabCredentials READ suggestionTabCredentials CONSTANT)
    Q_PROPERTY(QString suggestionOrganizationInfo READ suggestionOrganizationInfo CONSTANT)
    Q_PROPERTY(QString suggestionOrganizationInfoPrompt READ suggestionOrganizationInfoPrompt CONSTANT)
    Q_PROPERTY(QString suggestionCompanyValues READ suggestionCompanyValues CONSTANT)
    Q_PROPERTY(QString suggestionCompanyValuesPrompt READ suggestionCompanyValuesPrompt CONSTANT)
    Q_PROPERTY(QString suggestionListEmployees READ suggestionListEmployees CONSTANT)
    Q_PROPERTY(QString suggestionListEmployeesPrompt READ suggestionListEmployeesPrompt CONSTANT)
    Q_PROPERTY(QString suggestionShowDepartments READ suggestionShowDepartments CONSTANT)
    Q_PROPERTY(QString suggestionShowDepartmentsPrompt READ suggestionShowDepartmentsPrompt CONSTANT)
    Q_PROPERTY(QString suggestionListTeams READ suggestionListTeams CONSTANT)
    Q_PROPERTY(QString suggestionListTeamsPrompt READ suggestionListTeamsPrompt CONSTANT)
    Q_PROPERTY(QString suggestionListProjects READ suggestionListProjects CONSTANT)
    Q_PROPERTY(QString suggestionListProjectsPrompt READ suggestionListProjectsPrompt CONSTANT)
    Q_PROPERTY(QString suggestionProjectTypes READ suggestionProjectTypes CONSTANT)
    Q_PROPERTY(QString suggestionProjectTypesPrompt READ suggestionProjectTypesPrompt CONSTANT)
    Q_PROPERTY(QString suggestionProjectMembers READ suggestionProjectMembers CONSTANT)
    Q_PROPERTY(QString suggestionProjectMembersPrompt READ suggestionProjectMembersPrompt CONSTANT)
    Q_PROPERTY(QString suggestionProjectRoles READ suggestionProjectRoles CONSTANT)
    Q_PROPERTY(QString suggestionProjectRolesPrompt READ suggestionProjectRolesPrompt CONSTANT)
    Q_PROPERTY(QString suggestionProjectAttachments READ suggestionProjectAttachments CONSTANT)
    Q_PROPERTY(QString suggestionProjectAttachmentsPrompt READ suggestionProjectAttachmentsPrompt CONSTANT)
    Q_PROPERTY(QString suggestionExternalProjects READ suggestionExternalProjects CONSTANT)
    Q_PROPERTY(QString suggestionExternalProjectsPrompt READ suggestionExternalProjectsPrompt CONSTANT)
    Q_PROPERTY(QString suggestionMyTasks READ suggestionMyTasks CONSTANT)
    Q_PROPERTY(QString suggestionMyTasksPrompt READ suggestionMyTasksPrompt CONSTANT)
    Q_PROPERTY(QString suggestionCreatedByMe READ suggestionCreatedByMe CONSTANT)
    Q_PROPERTY(QString suggestionCreatedByMePrompt READ suggestionCreatedByMePrompt CONSTANT)
    Q_PROPERTY(QString suggestionAllTasks READ suggestionAllTasks CONSTANT)
    Q_PROPERTY(QString suggestionAllTasksPrompt READ suggestionAllTasksPrompt CONSTANT)
    Q_PROPERTY(QString suggestionTaskComments READ suggestionTaskComments CONSTANT)
    Q_PROPERTY(QString suggestionTaskCommentsPrompt READ suggestionTaskCommentsPrompt CONSTANT)
    Q_PROPERTY(QString suggestionTaskActivities READ suggestionTaskActivities CONSTANT)
    Q_PROPERTY(QString suggestionTaskActivitiesPrompt READ suggestionTaskActivitiesPrompt CONSTANT)
    Q_PROPERTY(QString suggestionTaskAttachments READ suggestionTaskAttachments CONSTANT)
    Q_PROPERTY(QString suggestionTaskAttachmentsPrompt READ suggestionTaskAttachmentsPrompt CONSTANT)
    Q_PROPERTY(QString suggestionRootFolders READ suggestionRootFolders CONSTANT)
    Q_PROPERTY(QString suggestionRootFoldersPrompt READ suggestionRootFoldersPrompt CONSTANT)
    Q_PROPERTY(QString suggestionFilesInFolder READ suggestionFilesInFolder CONSTANT)
    Q_PROPERTY(QString suggestionFilesInFolderPrompt READ suggestionFilesInFolderPrompt CONSTANT)
    Q_PROPERTY(QString suggestionSearchFiles READ suggestionSearchFiles CONSTANT)
    Q_PROPERTY(QString suggestionSearchFilesPrompt READ suggestionSearchFilesPrompt CONSTANT)
    Q_PROPERTY(QString suggestionProjectCredentials READ suggestionProjectCredentials CONSTANT)
    Q_PROPERTY(QString suggestionProjectCredentialsPrompt READ suggestionProjectCredentialsPrompt CONSTANT)
    Q_PROPERTY(QString suggestionAccessLevels READ suggestionAccessLevels CONSTANT)
    Q_PROPERTY(QString suggestionAccessLevelsPrompt READ suggestionAccessLevelsPrompt CONSTANT)
    Q_PROPERTY(QString suggestionGenerateSsoUrl READ suggestionGenerateSsoUrl CONSTANT)
    Q_PROPERTY(QString suggestionGenerateSsoUrlPrompt READ suggestionGenerateSsoUrlPrompt CONSTANT)
    // The projects pages: sections that failed to load, the list's reload, the creation's notice.
    Q_PROPERTY(QString projectAttachmentsLoadFailed READ projectAttachmentsLoadFailed CONSTANT)
    Q_PROPERTY(QString projectRequirementsLoadFailed READ projectRequirementsLoadFailed CONSTANT)
    Q_PROPERTY(QString projectCredentialsLoadFailed READ projectCredentialsLoadFailed CONSTANT)
    Q_PROPERTY(QString projectComplianceUnchecked READ projectComplianceUnchecked CONSTANT)
    Q_PROPERTY(QString projectsRefresh READ projectsRefresh CONSTANT)
    Q_PROPERTY(QString projectCreated READ projectCreated CONSTANT)
public:
    // "en", "fr" or "ar".
    virtual QString localeName() const = 0;

    // The pattern of the plain getters below: the literal must equal the row's key in the tables,
    // letter for letter. The compiler checks that the READ name in the property has a getter, but
    // it cannot check the literal, so a misspelt one compiles and the screen shows an empty text.
    // QStringLiteral builds the key's data at compile time, so a read costs a hash lookup and no
    // string construction from characters.
    QString cancel() const { return text(QStringLiteral("cancel")); }
    QString ok() const { return text(QStringLiteral("ok")); }
    QString retry() const { return text(QStringLiteral("retry")); }
    QString clear() const { return text(QStringLiteral("clear")); }
    QString settings() const { return text(QStringLiteral("settings")); }
    // Inside a JavaScript function the bare word "arguments" means that function's own argument
    // list, so QML code has to reach this text through the catalogue object, as in
    // catalogue.arguments. An unqualified read there gives the argument list and no error.
    QString arguments() const { return text(QStringLiteral("arguments")); }
    QString aiSummary() const { return text(QStringLiteral("aiSummary")); }
    QString aiThinking() const { return text(QStringLiteral("aiThinking")); }
    QString stop() const { return text(QStringLiteral("stop")); }
    // The settings home, the shipped-servers reset, the API keys page and its backend card.
    QString settingsAppearance() const { return text(QStringLiteral("settingsAppearance")); }
    // A literal copied from a neighbouring getter and left unchanged is harder to notice than a
    // misspelt one: the other key exists, so this getter would return a real but wrong text.
    // Comparing the tables' keys with each other does not reveal it, since the tables would still
    // agree.
    QString settingsTheme() const { return text(QStringLiteral("settingsTheme")); }
    QString settingsLanguage() const { return text(QStringLiteral("settingsLanguage")); }
    QString settingsAiConfiguration() const { return text(QStringLiteral("settingsAiConfiguration")); }
    QString settingsApiKeys() const { return text(QStringLiteral("settingsApiKeys")); }
    // A subtitle is a row of its own, not derived from the title's key. Renaming settingsApiKeys
    // leaves this key as it is, and the two have to be renamed separately in the property, the
    // getter and each table.
    QString settingsApiKeysSubtitle() const { return text(QStringLiteral("settingsApiKeysSubtitle")); }
    QString settingsSystemPrompt() const { return text(QStringLiteral("settingsSystemPrompt")); }
    QString settingsSystemPromptSubtitle() const { return text(QStringLiteral("settingsSystemPromptSubtitle")); }
    QString settingsSummary() const { return text(QStringLiteral("settingsSummary")); }
    QString settingsSummarySubtitle() const { return text(QStringLiteral("settingsSummarySubtitle")); }
    QString settingsMcpConfiguration() const { return text(QStringLiteral("settingsMcpConfiguration")); }
    QString settingsMcpServer() const { return text(QStringLiteral("settingsMcpServer")); }
    QString settingsMcpServerSubtitle() const { return text(QStringLiteral("settingsMcpServerSubtitle")); }
    QString settingsAddons() const { return text(QStringLiteral("settingsAddons")); }
    QString settingsAddonsSubtitle() const { return text(QStringLiteral("settingsAddonsSubtitle")); }
    QString settingsDeveloper() const { return text(QStringLiteral("settingsDeveloper")); }
    QString settingsDebugMode() const { return text(QStringLiteral("settingsDebugMode")); }
    QString settingsDebugModeSubtitle() const { return text(QStringLiteral("settingsDebugModeSubtitle")); }
    // Returns a message, not the state of the debug mode. In QML a non-empty string counts as
    // true, so a condition written on this property holds whenever the row has a text, whether the
    // mode is on or off. The same goes for names such as apiKeySaved, apiKeyDeleted and
    // backendUrlSaved.
    QString debugModeEnabled() const { return text(QStringLiteral("debugModeEnabled")); }
    // The caller picks between this key and debugModeEnabled, and no flag is passed in. Each
    // language can therefore word the two sentences independently, with no shared pattern to fit.
    QString debugModeDisabled() const { return text(QStringLiteral("debugModeDisabled")); }
    QString settingsShowErrorDetails() const { return text(QStringLiteral("settingsShowErrorDetails")); }
    QString settingsShowErrorDetailsSubtitle() const { return text(QStringLiteral("settingsShowErrorDetailsSubtitle")); }
    QString settingsResetBundledServers() const { return text(QStringLiteral("settingsResetBundledServers")); }
    QString settingsResetBundledServersSubtitle() const { return text(QStringLiteral("settingsResetBundledServersSubtitle")); }
    QString settingsAbout() const { return text(QStringLiteral("settingsAbout")); }
    QString settingsVersion() const { return text(QStringLiteral("settingsVersion")); }
    QString settingsLicenses() const { return text(QStringLiteral("settingsLicenses")); }
    // The key names the language that was chosen, while the catalogue it is read from decides the
    // language of the sentence. Three keys in three catalogues make nine texts:
    // languageChangedToFrench read from the English catalogue is a different row from the same key
    // read from the French one. Code that switches catalogues therefore gets a different sentence
    // depending on whether it reads before or after the switch. A further language needs a further
    // key of this kind.
    QString languageChangedToEnglish() const { return text(QStringLiteral("languageChangedToEnglish")); }
    QString languageChangedToFrench() const { return text(QStringLiteral("languageChangedToFrench")); }
    QString languageChangedToArabic() const { return text(QStringLiteral("languageChangedToArabic")); }
    QString resetServersHeading() const { return text(QStringLiteral("resetServersHeading")); }
    QString resetServersExplanation() const { return text(QStringLiteral("resetServersExplanation")); }
    QString resetServersButton() const { return text(QStringLiteral("resetServersButton")); }
    QString resetServersSuccessTitle() const { return text(QStringLiteral("resetServersSuccessTitle")); }
    QString resetServersErrorTitle() const { return text(QStringLiteral("resetServersErrorTitle")); }
    // Takes no value, so the reason of a failure cannot be placed inside this text. A screen that
    // wants to show the reason has to show it beside this one, or the key has to become an
    // invokable with a %1 in every table.
    QString resetServersFailed() const { return text(QStringLiteral("resetServersFailed")); }
    QString resetServersSuccessMessage() const { return text(QStringLiteral("resetServersSuccessMessage")); }
    QString apiKeyManagementTitle() const { return text(QStringLiteral("apiKeyManagementTitle")); }
    QString loadingApiKeys() const { return text(QStringLiteral("loadingApiKeys")); }
    QString apiKeysInfo() const { return text(QStringLiteral("apiKeysInfo")); }
    QString geminiKeyHelp() const { return text(QStringLiteral("geminiKeyHelp")); }
    QString openAiKeyHelp() const { return text(QStringLiteral("openAiKeyHelp")); }
    QString claudeKeyHelp() const { return text(QStringLiteral("claudeKeyHelp")); }
    QString addApiKey() const { return text(QStringLiteral("addApiKey")); }
    // No value is inserted here, unlike in deleteApiKeyMessage. A caller that shows something
    // after this text joins the pieces itself, which fixes their order for all languages, whereas
    // a %1 in the row lets each table choose the place. The same holds for getYourKeyAt.
    QString storedApiKeyPrefix() const { return text(QStringLiteral("storedApiKeyPrefix")); }
    QString updateApiKey() const { return text(QStringLiteral("updateApiKey")); }
    // The key carries the suffix because a C++ method cannot be called delete, which is a keyword.
    // As property, getter and row share one name, the suffix appears in all of them.
    QString deleteLabel() const { return text(QStringLiteral("deleteLabel")); }
    QString deleteAllApiKeys() const { return text(QStringLiteral("deleteAllApiKeys")); }
    QString openAiKeyDialogTitle() const { return text(QStringLiteral("openAiKeyDialogTitle")); }
    QString claudeKeyDialogTitle() const { return text(QStringLiteral("claudeKeyDialogTitle")); }
    QString apiKeyFieldLabel() const { return text(QStringLiteral("apiKeyFieldLabel")); }
    QString apiKeyFieldHint() const { return text(QStringLiteral("apiKeyFieldHint")); }
    // Despite the form of the name, this returns a text from the table and has no access to any
    // stored key. Like every getter here it is const and reading it has no side effect.
    QString getApiKey() const { return text(QStringLiteral("getApiKey")); }
    QString getYourKeyAt() const { return text(QStringLiteral("getYourKeyAt")); }
    QString saveLabel() const { return text(QStringLiteral("saveLabel")); }
    QString apiKeySaved() const { return text(QStringLiteral("apiKeySaved")); }
    QString deleteApiKeyTitle() const { return text(QStringLiteral("deleteApiKeyTitle")); }
    // Has no Q_PROPERTY because a property getter cannot take an argument; Q_INVOKABLE is what
    // lets QML call it, as deleteApiKeyMessage(value). arg() puts the value in place of %1: with a
    // row reading "Delete %1?" and the value "A", the result is "Delete A?". Every table's row
    // needs the %1. Where it is missing, arg() logs a warning and returns the row without the
    // value; where the whole row is missing, the result is empty, also with a warning.
    Q_INVOKABLE QString deleteApiKeyMessage(const QString& value) const { return text(QStringLiteral("deleteApiKeyMessage")).arg(value); }
    QString apiKeyDeleted() const { return text(QStringLiteral("apiKeyDeleted")); }
    QString deleteApiKeyFailed() const { return text(QStringLiteral("deleteApiKeyFailed")); }
    // A property, although its neighbour deleteApiKeyMessage is a function. QML must read it
    // without parentheses: the getter is not invokable, so deleteAllApiKeysMessage() would try to
    // call a string and raise a TypeError.
    QString deleteAllApiKeysMessage() const { return text(QStringLiteral("deleteAllApiKeysMessage")); }
    QString allApiKeysDeleted() const { return text(QStringLiteral("allApiKeysDeleted")); }
    QString deleteAllApiKeysFailed() const { return text(QStringLiteral("deleteAllApiKeysFailed")); }
    QString zarnServerTitle() const { return text(QStringLiteral("zarnServerTitle")); }
    QString zarnServerSubtitle() const { return text(QStringLiteral("zarnServerSubtitle")); }
    QString backendUrlLabel() const { return text(QStringLiteral("backendUrlLabel")); }
    QString apiKeyNotConfigured() const { return text(QStringLiteral("apiKeyNotConfigured")); }
    QString changeUrl() const { return text(QStringLiteral("changeUrl")); }
    // Reads like a command but only returns a text; resetting an address is not something a
    // catalogue can do. The same applies to changeUrl and deleteAccountKey.
    QString resetUrl() const { return text(QStringLiteral("resetUrl")); }
    QString deleteAccountKey() const { return text(QStringLiteral("deleteAccountKey")); }
    QString changeBackendUrlTitle() const { return text(QStringLiteral("changeBackendUrlTitle")); }
    QString changeBackendUrlHelp() const { return text(QStringLiteral("changeBackendUrlHelp")); }
    // This and the next two getters test nothing: they return texts for different complaints about
    // an address, and the caller decides which one applies. A new kind of complaint needs a new
    // key, since none of the three takes a value that could tell the cases apart.
    QString backendUrlEmpty() const { return text(QStringLiteral("backendUrlEmpty")); }
    QString backendUrlWithoutScheme() const { return text(QStringLiteral("backendUrlWithoutScheme")); }
    QString backendUrlInvalid() const { return text(QStringLiteral("backendUrlInvalid")); }
    QString backendUrlSaved() const { return text(QStringLiteral("backendUrlSaved")); }
    QString backendUrlSaveFailed() const { return text(QStringLiteral("backendUrlSaveFailed")); }
    QString resetBackendUrlTitle() const { return text(QStringLiteral("resetBackendUrlTitle")); }
    // The value goes in exactly as given, even when it holds percent escapes. arg() searches only
    // the row for markers, so a value "a%20b" stays "a%20b". Adding a second, chained arg() would
    // change that: it searches the result of the first, where %20 counts as a marker numbered 20
    // and could be replaced. For two values use the arg(a, b) form, which fills both markers in
    // one pass.
    Q_INVOKABLE QString resetBackendUrlMessage(const QString& value) const { return text(QStringLiteral("resetBackendUrlMessage")).arg(value); }
    QString resetLabel() const { return text(QStringLiteral("resetLabel")); }
    QString backendUrlReset() const { return text(QStringLiteral("backendUrlReset")); }
    QString backendUrlResetFailed() const { return text(QStringLiteral("backendUrlResetFailed")); }
    QString unencryptedUrlTitle() const { return text(QStringLiteral("unencryptedUrlTitle")); }
    QString unencryptedUrlMessage() const { return text(QStringLiteral("unencryptedUrlMessage")); }
    QString saveAnyway() const { return text(QStringLiteral("saveAnyway")); }
    // The chat screen and its empty state.
    QString chatTitle() const { return text(QStringLiteral("chatTitle")); }
    // The text is the same on every platform: the getter takes no argument and chooses nothing by
    // operating system. If the key names in the shortcut texts are to differ between platforms,
    // that needs further keys or a value passed in.
    QString keyboardShortcuts() const { return text(QStringLiteral("keyboardShortcuts")); }
    QString clearConversationTooltip() const { return text(QStringLiteral("clearConversationTooltip")); }
    QString testToolCallTooltip() const { return text(QStringLiteral("testToolCallTooltip")); }
    QString askMeAnything() const { return text(QStringLiteral("askMeAnything")); }
    QString clearConversationTitle() const { return text(QStringLiteral("clearConversationTitle")); }
    QString clearConversationMessage() const { return text(QStringLiteral("clearConversationMessage")); }
    // The text describes a behaviour and does not carry the setting. Changing what the Enter key
    // does elsewhere leaves this row as it was, so the wording in each table has to be changed
    // along with it.
    QString enterToSend() const { return text(QStringLiteral("enterToSend")); }
    QString enterToSendSubtitle() const { return text(QStringLiteral("enterToSendSubtitle")); }
    QString ctrlEnterToSend() const { return text(QStringLiteral("ctrlEnterToSend")); }
    QString ctrlEnterToSendSubtitle() const { return text(QStringLiteral("ctrlEnterToSendSubtitle")); }
    QString tips() const { return text(QStringLiteral("tips")); }
    QString tipEscToClear() const { return text(QStringLiteral("tipEscToClear")); }
    QString tipCtrlKToClear() const { return text(QStringLiteral("tipCtrlKToClear")); }
    QString startConversation() const { return text(QStringLiteral("startConversation")); }
    QString startConversationSubtitle() const { return text(QStringLiteral("startConversationSubtitle")); }
    // A tab's text is translated, so it cannot serve as the tab's identity: comparing with the
    // English word fails in the other two languages. Use the key or an index for selection and
    // this text for display only.
    QString suggestionTabOrganization() const { return text(QStringLiteral("suggestionTabOrganization")); }
    QString suggestionTabProjects() const { return text(QStringLiteral("suggestionTabProjects")); }
    QString suggestionTabTasks() const { return text(QStringLiteral("suggestionTabTasks")); }
    QString suggestionTabFiles() const { return text(QStringLiteral("suggestionTabFiles")); }
    QString suggestionTabCredentials() const { return text(QStringLiteral("suggestionTabCredentials")); }
    // From here to suggestionGenerateSsoUrlPrompt the keys come in pairs, 23 of them: a name, then
    // the same name with "Prompt" added. The two rows are independent, so a pair with only its
    // first row present still shows a label while its prompt comes back empty.
    QString suggestionOrganizationInfo() const { return text(QStringLiteral("suggestionOrganizationInfo")); }
    // The prompt comes from the same catalogue as the label, so its wording depends on the
    // language. Code that has to recognise a suggestion later should keep the key, not compare the
    // prompt text.
    QString suggestionOrganizationInfoPrompt() const { return text(QStringLiteral("suggestionOrganizationInfoPrompt")); }
    QString suggestionCompanyValues() const { return text(QStringLiteral("suggestionCompanyValues")); }
    QString suggestionCompanyValuesPrompt() const { return text(QStringLiteral("suggestionCompanyValuesPrompt")); }
    QString suggestionListEmployees() const { return text(QStringLiteral("suggestionListEmployees")); }
    QString suggestionListEmployeesPrompt() const { return text(QStringLiteral("suggestionListEmployeesPrompt")); }
    QString suggestionShowDepartments() const { return text(QStringLiteral("suggestionShowDepartments")); }
    QString suggestionShowDepartmentsPrompt() const { return text(QStringLiteral("suggestionShowDepartmentsPrompt")); }
    // Because the pairs follow one naming rule and text() takes any string, a caller can keep just
    // "suggestionListTeams" and form the second key by adding "Prompt". Such a lookup does not use
    // the getters, so renaming a key breaks it without a compile error, and a search for the full
    // prompt key does not find it.
    QString suggestionListTeams() const { return text(QStringLiteral("suggestionListTeams")); }
    QString suggestionListTeamsPrompt() const { return text(QStringLiteral("suggestionListTeamsPrompt")); }
    QString suggestionListProjects() const { return text(QStringLiteral("suggestionListProjects")); }
    QString suggestionListProjectsPrompt() const { return text(QStringLiteral("suggestionListProjectsPrompt")); }
    QString suggestionProjectTypes() const { return text(QStringLiteral("suggestionProjectTypes")); }
    QString suggestionProjectTypesPrompt() const { return text(QStringLiteral("suggestionProjectTypesPrompt")); }
    QString suggestionProjectMembers() const { return text(QStringLiteral("suggestionProjectMembers")); }
    QString suggestionProjectMembersPrompt() const { return text(QStringLiteral("suggestionProjectMembersPrompt")); }
    QString suggestionProjectRoles() const { return text(QStringLiteral("suggestionProjectRoles")); }
    QString suggestionProjectRolesPrompt() const { return text(QStringLiteral("suggestionProjectRolesPrompt")); }
    QString suggestionProjectAttachments() const { return text(QStringLiteral("suggestionProjectAttachments")); }
    QString suggestionProjectAttachmentsPrompt() const { return text(QStringLiteral("suggestionProjectAttachmentsPrompt")); }
    // A new suggestion needs both halves of its pair: two properties, two getters and two rows in
    // each of the three tables, which makes six rows.
    QString suggestionExternalProjects() const { return text(QStringLiteral("suggestionExternalProjects")); }
    QString suggestionExternalProjectsPrompt() const { return text(QStringLiteral("suggestionExternalProjectsPrompt")); }
    QString suggestionMyTasks() const { return text(QStringLiteral("suggestionMyTasks")); }
    QString suggestionMyTasksPrompt() const { return text(QStringLiteral("suggestionMyTasksPrompt")); }
    QString suggestionCreatedByMe() const { return text(QStringLiteral("suggestionCreatedByMe")); }
    QString suggestionCreatedByMePrompt() const { return text(QStringLiteral("suggestionCreatedByMePrompt")); }
    QString suggestionAllTasks() const { return text(QStringLiteral("suggestionAllTasks")); }
    QString suggestionAllTasksPrompt() const { return text(QStringLiteral("suggestionAllTasksPrompt")); }
    QString suggestionTaskComments() const { return text(QStringLiteral("suggestionTaskComments")); }
    QString suggestionTaskCommentsPrompt() const { return text(QStringLiteral("suggestionTaskCommentsPrompt")); }
    QString suggestionTaskActivities() const { return text(QStringLiteral("suggestionTaskActivities")); }
    QString suggestionTaskActivitiesPrompt() const { return text(QStringLiteral("suggestionTaskActivitiesPrompt")); }
    QString suggestionTaskAttachments() const { return text(QStringLiteral("suggestionTaskAttachments")); }
    QString suggestionTaskAttachmentsPrompt() const { return text(QStringLiteral("suggestionTaskAttachmentsPrompt")); }
    QString suggestionRootFolders() const { return text(QStringLiteral("suggestionRootFolders")); }
    QString suggestionRootFoldersPrompt() const { return text(QStringLiteral("suggestionRootFoldersPrompt")); }
    QString suggestionFilesInFolder() const { return text(QStringLiteral("suggestionFilesInFolder")); }
    QString suggestionFilesInFolderPrompt() const { return text(QStringLiteral("suggestionFilesInFolderPrompt")); }
    QString suggestionSearchFiles() const { return text(QStringLiteral("suggestionSearchFiles")); }
    QString suggestionSearchFilesPrompt() const { return text(QStringLiteral("suggestionSearchFilesPrompt")); }
    QString suggestionProjectCredentials() const { return text(QStringLiteral("suggestionProjectCredentials")); }
    QString suggestionProjectCredentialsPrompt() const { return text(QStringLiteral("suggestionProjectCredentialsPrompt")); }
    QString suggestionAccessLevels() const { return text(QStringLiteral("suggestionAccessLevels")); }
    QString suggestionAccessLevelsPrompt() const { return text(QStringLiteral("suggestionAccessLevelsPrompt")); }
    // The text holds no generated address: it is a fixed row, as for the other suggestions, and
    // nothing is produced by reading it.
    QString suggestionGenerateSsoUrl() const { return text(QStringLiteral("suggestionGenerateSsoUrl")); }
    QString suggestionGenerateSsoUrlPrompt() const { return text(QStringLiteral("suggestionGenerateSsoUrlPrompt")); }

    // The onboarding wizard.
    QString onboardingTitle() const { return text(QStringLiteral("onboardingTitle")); }
    QString onboardingSubtitle() const { return text(QStringLiteral("onboardingSubtitle")); }
    QString chooseLanguage() const { return text(QStringLiteral("chooseLanguage")); }
    QString chooseTheme() const { return text(QStringLiteral("chooseTheme")); }
    // Belongs to the home page's theme button, as the group comment in the property list says,
    // though it stands here among the wizard's getters. Position has no effect on the lookup; it
    // matters only when the wizard's keys are moved or removed as a block.
    QString toggleTheme() const { return text(QStringLiteral("toggleTheme")); }
    QString zarnKeyStepLabel() const { return text(QStringLiteral("zarnKeyStepLabel")); }
    QString aiProviderStepLabel() const { return text(QStringLiteral("aiProviderStepLabel")); }
    // Named with a suffix for the same reason as deleteLabel: continue is a C++ keyword and cannot
    // be a method's name.
    QString continueLabel() const { return text(QStringLiteral("continueLabel")); }
    QString back() const { return text(QStringLiteral("back")); }
    QString themeLight() const { return text(QStringLiteral("themeLight")); }
    QString themeDark() const { return text(QStringLiteral("themeDark")); }
    QString themeSystem() const { return text(QStringLiteral("themeSystem")); }
    QString secureConnection() const { return text(QStringLiteral("secureConnection")); }
    QString connectToZarn() const { return text(QStringLiteral("connectToZarn")); }
    QString connectToZarnDescription() const { return text(QStringLiteral("connectToZarnDescription")); }
    QString zarnApiKeyLabel() const { return text(QStringLiteral("zarnApiKeyLabel")); }
    QString zarnApiKeyHint() const { return text(QStringLiteral("zarnApiKeyHint")); }
    QString howToGetKey() const { return text(QStringLiteral("howToGetKey")); }
    // The steps are four separate keys, so their number is fixed by the code and not by the
    // tables. A screen that loops can build the key: "howToGetKeyStep" with 1 to 4 appended finds
    // a row through text(), while 0 or 5 gives an empty string and no error. A language that wants
    // fewer steps still has to fill all four rows.
    QString howToGetKeyStep1() const { return text(QStringLiteral("howToGetKeyStep1")); }
    QString howToGetKeyStep2() const { return text(QStringLiteral("howToGetKeyStep2")); }
    QString howToGetKeyStep3() const { return text(QStringLiteral("howToGetKeyStep3")); }
    QString howToGetKeyStep4() const { return text(QStringLiteral("howToGetKeyStep4")); }
    QString openZarnPortal() const { return text(QStringLiteral("openZarnPortal")); }
    // Takes no number. If a row mentions a minimum length, that figure is plain text in the table
    // and has to be changed by hand, in each language, whenever the check that leads to this
    // message changes.
    QString keyTooShort() const { return text(QStringLiteral("keyTooShort")); }
    QString keyFormatGood() const { return text(QStringLiteral("keyFormatGood")); }
    QString aiPowered() const { return text(QStringLiteral("aiPowered")); }
    QString chooseAiProvider() const { return text(QStringLiteral("chooseAiProvider")); }
    QString chooseAiProviderDescription() const { return text(QStringLiteral("chooseAiProviderDescription")); }
    QString providerKeyHint() const { return text(QStringLiteral("providerKeyHint")); }
    QString openPortal() const { return text(QStringLiteral("openPortal")); }
    QString comingSoon() const { return text(QStringLiteral("comingSoon")); }
    // The two lines are separate keys, so each translation has to be divided at this point and
    // each part has to make sense on its own line. Neither getter adds a space or a line break;
    // joining them is up to the caller.
    QString providerSupportLine1() const { return text(QStringLiteral("providerSupportLine1")); }
    QString providerSupportLine2() const { return text(QStringLiteral("providerSupportLine2")); }
    QString getStarted() const { return text(QStringLiteral("getStarted")); }
    // The projects pages' texts start here, without a group comment of their own as in the
    // property list. The sections' failures have one key each, so that a page can report one
    // section while it shows the others.
    QString projectAttachmentsLoadFailed() const { return text(QStringLiteral("projectAttachmentsLoadFailed")); }
    QString projectRequirementsLoadFailed() const { return text(QStringLiteral("projectRequirementsLoadFailed")); }
    QString projectCredentialsLoadFailed() const { return text(QStringLiteral("projectCredentialsLoadFailed")); }
    QString projectComplianceUnchecked() const { return text(QStringLiteral("projectComplianceUnchecked")); }
    QString projectsRefresh() const { return text(QStringLiteral("projectsRefresh")); }
    QString projectCreated() const { return text(QStringLiteral("projectCreated")); }
    // The name is inserted as the caller gives it and is not translated, while the words around it
    // come from the row. As %1 can stand anywhere in the row, each language keeps its own word
    // order: "%1 key" and "Key for %1" both work with the same call.
    Q_INVOKABLE QString providerKeyLabel(const QString& name) const { return text(QStringLiteral("providerKeyLabel")).arg(name); }
    // An invokable has no property, so a binding calls it and runs again when something it read
    // has changed, for example the name passed in. This is how a text with a value stays current
    // although the catalogue itself sends no signals.
    Q_INVOKABLE QString providerKeyPage(const QString& name) const { return text(QStringLiteral("providerKeyPage")).arg(name); }

    // The text of a key; empty for a key the catalogue does not have.
    Q_INVOKABLE QString text(const QString& key) const { return table().value(key); }
    // Lists each key once, in the hash's own order, which is arbitrary and may differ between runs
    // and between tables. To compare two catalogues, sort the lists or turn them into sets first.
    // It is neither invokable nor a property, so it is available to C++ only.
    QStringList keys() const { return table().keys(); }

protected:
    using QObject::QObject;
    // The one source of texts, read anew on each text() or keys() call. It returns a reference, so
    // an override has to return a table that outlives the call, such as a static one; a local hash
    // would leave the reference dangling. Do not call text() or a getter from a constructor of the
    // base: the subclass's override is not active yet at that point, and the call would reach a
    // pure virtual function.
    virtual const QHash<QString, QString>& table() const = 0;
};

// Fills in the two pure virtual methods and inherits the rest, so a key added to the base is at
// once available here. Q_OBJECT gives the class a meta-object of its own, which makes className()
// report this class and not the base; the base's properties are still found through it. It does
// not inherit the base's constructors, so it can only be built without a parent, and no parent
// object deletes it unless setParent() is called later.
class AppLocalizationsEn : public AppLocalizations {
    Q_OBJECT
public:
    // The bare language code without a region, spelled as in supportedLocales(), so the two can be
    // compared directly. It is written in code and not taken from the table, so it does not appear
    // in keys() and text("localeName") does not give it.
    QString localeName() const override { return QStringLiteral("en"); }

protected:
    // Only declared here, so adding or changing a text changes the source file with the tables and
    // does not force the files that include this header to be rebuilt. A new key does, because its
    // property and getter stand in this header.
    const QHash<QString, QString>& table() const override;
};

// No fallback links the catalogues: a key missing from this table gives an empty text, not the
// English one. That is why the three tables have to hold the same keys.
class AppLocalizationsFr : public AppLocalizations {
    Q_OBJECT
public:
    // Gives "fr" whatever region was asked for: a request for "fr_CA" is served by this catalogue,
    // and the region cannot be read back from it. Code that needs the region for dates or numbers
    // has to keep the full locale name itself.
    QString localeName() const override { return QStringLiteral("fr"); }

protected:
    // The rows with a value must keep their %1 here as well. A comparison of keys does not notice
    // a marker lost in translation, since it looks at the keys and not at the texts.
    const QHash<QString, QString>& table() const override;
};

// Offers texts and a language code like the others, and nothing about writing direction. A screen
// that has to mirror its layout for Arabic must decide that from localeName() or from its own
// locale, because no member here tells it.
class AppLocalizationsAr : public AppLocalizations {
    Q_OBJECT
public:
    // The code stands second in supportedLocales(), although this class is declared last. The
    // order of the classes has no meaning; only the order in that list does.
    QString localeName() const override { return QStringLiteral("ar"); }

protected:
    // Protected here as in the base, so callers holding the concrete type cannot reach the hash
    // either and have to go through text(), the getters or keys().
    const QHash<QString, QString>& table() const override;
};

// The lookup's error for a language without a catalogue: a programming error, never caught.
class UnsupportedLocaleError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// The catalogue's loader.
struct AppLocalizationsDelegate {
    // Supported locales in their order; the first is the fallback.
    static QStringList supportedLocales() { return {QStringLiteral("en"), QStringLiteral("ar"), QStringLiteral("fr")}; }
    // Answers with a bool, so a caller can ask about a language without meeting the exception that
    // lookupAppLocalizations() declares for an unknown one. For a stored value that must lead to
    // some language in any case, resolve() is the fitting call, since it gives a code and not a
    // yes or no.
    static bool isSupported(const QString& localeName);
    // The catalogue of the locale's language (process-wide, never freed).
    static AppLocalizations& load(const QString& localeName);
    // Constant, because a loaded catalogue has nothing to refresh: its texts stay the same for the
    // life of the process. Changing the language is a call to load() with another name, which
    // gives a different object, and not a reload of the current one. If texts ever came from a
    // source that can change at run time, this answer and the CONSTANT properties would both have
    // to change.
    static bool shouldReload() { return false; }
    // A supported language code for any stored value: unsupported ones resolve to English.
    static QString resolve(const QString& code);
};

// The language code of a locale name ("fr_CA" gives "fr"), deprecated subtags replaced by their
// preferred values ("iw" gives "he").
QString canonicalLanguageCode(const QString& localeName);

// "ar", "en", "fr" give their catalogue; any other code throws UnsupportedLocaleError.
AppLocalizations& lookupAppLocalizations(const QString& localeName);

}  // namespace zarn

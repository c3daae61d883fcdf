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
    // The onboarding wizard.
    Q_PROPERTY(QString onboardingTitle READ onboardingTitle CONSTANT)
    Q_PROPERTY(QString onboardingSubtitle READ onboardingSubtitle CONSTANT)
    Q_PROPERTY(QString chooseLanguage READ chooseLanguage CONSTANT)
    Q_PROPERTY(QString chooseTheme READ chooseTheme CONSTANT)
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
public:
    // "en", "fr" or "ar".
    virtual QString localeName() const = 0;

    QString cancel() const { return text(QStringLiteral("cancel")); }
    QString ok() const { return text(QStringLiteral("ok")); }
    QString retry() const { return text(QStringLiteral("retry")); }
    QString clear() const { return text(QStringLiteral("clear")); }
    QString settings() const { return text(QStringLiteral("settings")); }
    QString arguments() const { return text(QStringLiteral("arguments")); }
    QString aiSummary() const { return text(QStringLiteral("aiSummary")); }
    QString aiThinking() const { return text(QStringLiteral("aiThinking")); }
    QString stop() const { return text(QStringLiteral("stop")); }
    // The chat screen and its empty state.
    QString chatTitle() const { return text(QStringLiteral("chatTitle")); }
    QString keyboardShortcuts() const { return text(QStringLiteral("keyboardShortcuts")); }
    QString clearConversationTooltip() const { return text(QStringLiteral("clearConversationTooltip")); }
    QString testToolCallTooltip() const { return text(QStringLiteral("testToolCallTooltip")); }
    QString askMeAnything() const { return text(QStringLiteral("askMeAnything")); }
    QString clearConversationTitle() const { return text(QStringLiteral("clearConversationTitle")); }
    QString clearConversationMessage() const { return text(QStringLiteral("clearConversationMessage")); }
    QString enterToSend() const { return text(QStringLiteral("enterToSend")); }
    QString enterToSendSubtitle() const { return text(QStringLiteral("enterToSendSubtitle")); }
    QString ctrlEnterToSend() const { return text(QStringLiteral("ctrlEnterToSend")); }
    QString ctrlEnterToSendSubtitle() const { return text(QStringLiteral("ctrlEnterToSendSubtitle")); }
    QString tips() const { return text(QStringLiteral("tips")); }
    QString tipEscToClear() const { return text(QStringLiteral("tipEscToClear")); }
    QString tipCtrlKToClear() const { return text(QStringLiteral("tipCtrlKToClear")); }
    QString startConversation() const { return text(QStringLiteral("startConversation")); }
    QString startConversationSubtitle() const { return text(QStringLiteral("startConversationSubtitle")); }
    QString suggestionTabOrganization() const { return text(QStringLiteral("suggestionTabOrganization")); }
    QString suggestionTabProjects() const { return text(QStringLiteral("suggestionTabProjects")); }
    QString suggestionTabTasks() const { return text(QStringLiteral("suggestionTabTasks")); }
    QString suggestionTabFiles() const { return text(QStringLiteral("suggestionTabFiles")); }
    QString suggestionTabCredentials() const { return text(QStringLiteral("suggestionTabCredentials")); }
    QString suggestionOrganizationInfo() const { return text(QStringLiteral("suggestionOrganizationInfo")); }
    QString suggestionOrganizationInfoPrompt() const { return text(QStringLiteral("suggestionOrganizationInfoPrompt")); }
    QString suggestionCompanyValues() const { return text(QStringLiteral("suggestionCompanyValues")); }
    QString suggestionCompanyValuesPrompt() const { return text(QStringLiteral("suggestionCompanyValuesPrompt")); }
    QString suggestionListEmployees() const { return text(QStringLiteral("suggestionListEmployees")); }
    QString suggestionListEmployeesPrompt() const { return text(QStringLiteral("suggestionListEmployeesPrompt")); }
    QString suggestionShowDepartments() const { return text(QStringLiteral("suggestionShowDepartments")); }
    QString suggestionShowDepartmentsPrompt() const { return text(QStringLiteral("suggestionShowDepartmentsPrompt")); }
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
    QString suggestionGenerateSsoUrl() const { return text(QStringLiteral("suggestionGenerateSsoUrl")); }
    QString suggestionGenerateSsoUrlPrompt() const { return text(QStringLiteral("suggestionGenerateSsoUrlPrompt")); }

    // The onboarding wizard.
    QString onboardingTitle() const { return text(QStringLiteral("onboardingTitle")); }
    QString onboardingSubtitle() const { return text(QStringLiteral("onboardingSubtitle")); }
    QString chooseLanguage() const { return text(QStringLiteral("chooseLanguage")); }
    QString chooseTheme() const { return text(QStringLiteral("chooseTheme")); }
    QString zarnKeyStepLabel() const { return text(QStringLiteral("zarnKeyStepLabel")); }
    QString aiProviderStepLabel() const { return text(QStringLiteral("aiProviderStepLabel")); }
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
    QString howToGetKeyStep1() const { return text(QStringLiteral("howToGetKeyStep1")); }
    QString howToGetKeyStep2() const { return text(QStringLiteral("howToGetKeyStep2")); }
    QString howToGetKeyStep3() const { return text(QStringLiteral("howToGetKeyStep3")); }
    QString howToGetKeyStep4() const { return text(QStringLiteral("howToGetKeyStep4")); }
    QString openZarnPortal() const { return text(QStringLiteral("openZarnPortal")); }
    QString keyTooShort() const { return text(QStringLiteral("keyTooShort")); }
    QString keyFormatGood() const { return text(QStringLiteral("keyFormatGood")); }
    QString aiPowered() const { return text(QStringLiteral("aiPowered")); }
    QString chooseAiProvider() const { return text(QStringLiteral("chooseAiProvider")); }
    QString chooseAiProviderDescription() const { return text(QStringLiteral("chooseAiProviderDescription")); }
    QString providerKeyHint() const { return text(QStringLiteral("providerKeyHint")); }
    QString openPortal() const { return text(QStringLiteral("openPortal")); }
    QString comingSoon() const { return text(QStringLiteral("comingSoon")); }
    QString providerSupportLine1() const { return text(QStringLiteral("providerSupportLine1")); }
    QString providerSupportLine2() const { return text(QStringLiteral("providerSupportLine2")); }
    QString getStarted() const { return text(QStringLiteral("getStarted")); }
    Q_INVOKABLE QString providerKeyLabel(const QString& name) const { return text(QStringLiteral("providerKeyLabel")).arg(name); }
    Q_INVOKABLE QString providerKeyPage(const QString& name) const { return text(QStringLiteral("providerKeyPage")).arg(name); }

    // The text of a key; empty for a key the catalogue does not have.
    Q_INVOKABLE QString text(const QString& key) const { return table().value(key); }
    QStringList keys() const { return table().keys(); }

protected:
    using QObject::QObject;
    virtual const QHash<QString, QString>& table() const = 0;
};

class AppLocalizationsEn : public AppLocalizations {
    Q_OBJECT
public:
    QString localeName() const override { return QStringLiteral("en"); }

protected:
    const QHash<QString, QString>& table() const override;
};

class AppLocalizationsFr : public AppLocalizations {
    Q_OBJECT
public:
    QString localeName() const override { return QStringLiteral("fr"); }

protected:
    const QHash<QString, QString>& table() const override;
};

class AppLocalizationsAr : public AppLocalizations {
    Q_OBJECT
public:
    QString localeName() const override { return QStringLiteral("ar"); }

protected:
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
    static bool isSupported(const QString& localeName);
    // The catalogue of the locale's language (process-wide, never freed).
    static AppLocalizations& load(const QString& localeName);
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

#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace zarn {

class AppLocalizations;
class DebugModeNotifier;
class ErrorDetailsNotifier;
class LanguageNotifier;
class SettingsService;

// What the settings home changes in place: the language, the debug and error-detail switches, the
// automatic update settings and the manual update check. Each change is stored at once; its
// transient message comes through `notice`, a failure to store through `failed`.
class SettingsHome : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString languageCode READ languageCode NOTIFY languageChanged)
    // "English", "Français" or "العربية", the same in every locale.
    Q_PROPERTY(QString languageName READ languageName NOTIFY languageChanged)
    Q_PROPERTY(bool debugMode READ debugMode NOTIFY debugModeChanged)
    Q_PROPERTY(bool showErrorDetails READ showErrorDetails NOTIFY showErrorDetailsChanged)
    Q_PROPERTY(bool autoUpdateOnStartup READ autoUpdateOnStartup NOTIFY autoUpdateOnStartupChanged)
    Q_PROPERTY(int intervalSeconds READ intervalSeconds NOTIFY intervalChanged)
    // The interval in whole minutes, rounded towards zero, followed by " minutes".
    Q_PROPERTY(QString intervalText READ intervalText NOTIFY intervalChanged)
    Q_PROPERTY(QString version READ version CONSTANT)
public:
    struct Dependencies {
        LanguageNotifier* language = nullptr;
        DebugModeNotifier* debugMode = nullptr;
        ErrorDetailsNotifier* errorDetails = nullptr;
        SettingsService* settings = nullptr;
        // The failure's words, none when the check ran.
        std::function<QCoro::Task<std::optional<QString>>()> checkForUpdates;
    };
    static constexpr int kMinimumIntervalSeconds = 300;
    static constexpr int kMaximumIntervalSeconds = 86400;
    static constexpr int kLanguageNoticeMs = 2000;
    static constexpr int kSwitchNoticeMs = 2000;
    static constexpr int kUpdateNoticeMs = 4000;

    // The installed holders and services (SettingsPageServices) unless given.
    explicit SettingsHome(QObject* parent = nullptr);
    SettingsHome(Dependencies dependencies, QObject* parent = nullptr);

    QString languageCode() const;
    QString languageName() const;
    bool debugMode() const;
    bool showErrorDetails() const;
    bool autoUpdateOnStartup() const;
    int intervalSeconds() const;
    QString intervalText() const;
    QString version() const;

    // The language's name as the entry and the dialog show it.
    static QString nameOfLanguage(const QString& code);
    // The text typed in the interval dialog as seconds within the allowed range; none when it is not
    // a whole number.
    static std::optional<int> intervalFromText(const QString& text);

    // Choosing the language already in force does nothing. The message is in the language that was
    // in force before the change.
    Q_INVOKABLE void chooseLanguage(const QString& code);
    Q_INVOKABLE void setDebugMode(bool value);
    Q_INVOKABLE void toggleErrorDetails();
    Q_INVOKABLE void setAutoUpdateOnStartup(bool value);
    // False (and nothing changes) when the text is not a whole number.
    Q_INVOKABLE bool saveInterval(const QString& text);
    Q_INVOKABLE void checkForUpdates();

    // The same changes, awaitable (tests).
    QCoro::Task<> changeLanguage(QString code);
    QCoro::Task<> changeDebugMode(bool value);
    QCoro::Task<> changeAutoUpdateOnStartup(bool value);
    QCoro::Task<bool> changeInterval(QString text);

Q_SIGNALS:
    void languageChanged();
    void debugModeChanged();
    void showErrorDetailsChanged();
    void autoUpdateOnStartupChanged();
    void intervalChanged();
    void notice(const QString& text, int durationMs);
    void failed(const QString& message);

private:
    const AppLocalizations& texts() const;
    void connectHolders();
    void run(QCoro::Task<> task);

    QPointer<LanguageNotifier> m_language;
    QPointer<DebugModeNotifier> m_debugMode;
    QPointer<ErrorDetailsNotifier> m_errorDetails;
    SettingsService* m_settings = nullptr;
    std::function<QCoro::Task<std::optional<QString>>()> m_checkForUpdates;
};

// The catalogue of the language the holder has in force (English for anything unsupported).
const AppLocalizations& textsOf(const LanguageNotifier* language);

}  // namespace zarn

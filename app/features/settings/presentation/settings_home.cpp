/*
 * Shows the current settings as properties and carries out each change as a coroutine that writes
 * first and announces afterwards. The invokable methods start such a coroutine and hand it to a
 * shared runner, which turns an exception into the failure signal. Language and switch values are
 * read from their state holders, whose change signals are passed on; the update settings are read
 * from the settings service, so their signals are emitted here after the write. Since the object
 * may be destroyed while a write is pending, code after a wait checks a guarded pointer before
 * touching members.
 */
#include "settings_home.h"

#include "core/errors/exceptions.h"
#include "core/qml/qml_instance.h"
#include "core/services/service_locator.h"
#include "core/services/settings_service.h"
#include "core/state/debug_mode_notifier.h"
#include "core/state/error_details_notifier.h"
#include "core/state/language_notifier.h"
#include "core/utils/fire_and_forget.h"
#include "l10n/app_localizations.h"
#include "settings_page_services.h"

namespace zarn {

// Accepts a null holder: the empty code then goes through the same resolving step as an
// unsupported language.
const AppLocalizations& textsOf(const LanguageNotifier* language)
{
    const QString code = language ? language->state() : QString();
    return lookupAppLocalizations(AppLocalizationsDelegate::resolve(code));
}

namespace {

SettingsHome::Dependencies installedDependencies()
{
    const SettingsPageServices& services = serviceLocator().get<SettingsPageServices>();
    SettingsHome::Dependencies deps;
    deps.language = QmlInstance<LanguageNotifier>::handedOut();
    deps.debugMode = QmlInstance<DebugModeNotifier>::handedOut();
    deps.errorDetails = services.errorDetails;
    // The registered settings win; failing that, the language holder's own are used, and without
    // either the pointer stays null, which the getters and changes below allow for.
    deps.settings = services.settings ? services.settings : deps.language ? &deps.language->settings() : nullptr;
    deps.checkForUpdates = services.checkForUpdates;
    return deps;
}

}  // namespace

SettingsHome::SettingsHome(QObject* parent) : SettingsHome(installedDependencies(), parent) {}

SettingsHome::SettingsHome(Dependencies dependencies, QObject* parent)
    : QObject(parent),
      m_language(dependencies.language),
      m_debugMode(dependencies.debugMode),
      m_errorDetails(dependencies.errorDetails),
      m_settings(dependencies.settings),
      m_checkForUpdates(std::move(dependencies.checkForUpdates))
{
    connectHolders();
}

// Each holder is optional, and a missing one is skipped. The property getters read the holders
// directly, so relaying the signal is enough to make QML read the new value.
void SettingsHome::connectHolders()
{
    if (m_language)
        connect(m_language, &StateNotifierBase::stateChanged, this, &SettingsHome::languageChanged);
    if (m_debugMode)
        connect(m_debugMode, &StateNotifierBase::stateChanged, this, &SettingsHome::debugModeChanged);
    if (m_errorDetails)
        connect(m_errorDetails, &StateNotifierBase::stateChanged, this, &SettingsHome::showErrorDetailsChanged);
}

const AppLocalizations& SettingsHome::texts() const { return textsOf(m_language); }

QString SettingsHome::languageCode() const { return m_language ? m_language->state() : QStringLiteral("en"); }

QString SettingsHome::nameOfLanguage(const QString& code)
{
    if (code == QLatin1String("ar"))
        return QStringLiteral("العربية");
    if (code == QLatin1String("fr"))
        return QStringLiteral("Français");
    return QStringLiteral("English");
}

QString SettingsHome::languageName() const { return nameOfLanguage(languageCode()); }
bool SettingsHome::debugMode() const { return m_debugMode && m_debugMode->state(); }
bool SettingsHome::showErrorDetails() const { return m_errorDetails && m_errorDetails->state(); }
// Without a settings service the page shows these fallbacks: startup updates on and 3600 seconds,
// which reads as "60 minutes".
bool SettingsHome::autoUpdateOnStartup() const { return m_settings ? m_settings->autoUpdateOnStartup() : true; }
int SettingsHome::intervalSeconds() const { return m_settings ? m_settings->autoUpdateIntervalSeconds() : 3600; }
QString SettingsHome::intervalText() const { return QString::number(intervalSeconds() / 60) + QStringLiteral(" minutes"); }
QString SettingsHome::version() const { return QStringLiteral(ZARN_VERSION); }

std::optional<int> SettingsHome::intervalFromText(const QString& text)
{
    bool ok = false;
    // Parsing in 64 bits lets a number too large for int be clamped rather than refused:
    // "3000000000" gives 86400, while "60" and "-5" both give 300. Empty text, "5.5" or a number
    // beyond 64 bits gives none.
    const qlonglong value = text.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return int(std::clamp<qlonglong>(value, kMinimumIntervalSeconds, kMaximumIntervalSeconds));
}

void SettingsHome::run(QCoro::Task<> task)
{
    // The lambda captures nothing and takes its values as parameters, because parameters are kept
    // in the coroutine frame while captures would die with the temporary lambda at the first
    // suspension. An exception stored in the inner task is rethrown by the co_await and so reaches
    // the catch.
    fireAndForget([](QPointer<SettingsHome> self, QCoro::Task<> inner) -> QCoro::Task<> {
        try {
            co_await std::move(inner);
        } catch (...) {
            const QString message = exceptionText(std::current_exception());
            if (self)
                Q_EMIT self->failed(message);
        }
    }(QPointer<SettingsHome>(this), std::move(task)));
}

void SettingsHome::chooseLanguage(const QString& code) { run(changeLanguage(code)); }

// The code is taken by value so that it outlives the caller's string while the coroutine is
// suspended.
QCoro::Task<> SettingsHome::changeLanguage(QString code)
{
    if (!m_language || code == m_language->state())
        co_return;
    // Said in the language in force when the choice was made.
    const AppLocalizations& before = texts();
    // The text must be fetched before the wait, since afterwards the holder may already report the
    // new language. Going from English to French therefore announces the change in English.
    const QString message = code == QLatin1String("ar")   ? before.languageChangedToArabic()
                            : code == QLatin1String("fr") ? before.languageChangedToFrench()
                                                          : before.languageChangedToEnglish();
    QPointer<SettingsHome> self(this);
    co_await m_language->setLanguage(code);
    if (self)
        Q_EMIT notice(message, kLanguageNoticeMs);
}

void SettingsHome::setDebugMode(bool value) { run(changeDebugMode(value)); }

QCoro::Task<> SettingsHome::changeDebugMode(bool value)
{
    if (!m_debugMode)
        co_return;
    const QString message = value ? texts().debugModeEnabled() : texts().debugModeDisabled();
    QPointer<SettingsHome> self(this);
    co_await m_debugMode->setValue(value);
    if (self)
        Q_EMIT notice(message, kSwitchNoticeMs);
}

void SettingsHome::toggleErrorDetails()
{
    // No notice is sent for this switch; the relayed state change is the only sign of success.
    if (m_errorDetails)
        run(m_errorDetails->toggle());
}

void SettingsHome::setAutoUpdateOnStartup(bool value) { run(changeAutoUpdateOnStartup(value)); }

QCoro::Task<> SettingsHome::changeAutoUpdateOnStartup(bool value)
{
    if (!m_settings)
        co_return;
    QPointer<SettingsHome> self(this);
    co_await m_settings->setAutoUpdateOnStartup(value);
    if (!self)
        co_return;
    // Emitted only after the write, because QML answers by reading the value back from the
    // settings service.
    Q_EMIT autoUpdateOnStartupChanged();
    Q_EMIT notice(value ? QStringLiteral("Auto update on startup enabled") : QStringLiteral("Auto update on startup disabled"),
                  kUpdateNoticeMs);
}

// The text is parsed here for an immediate answer to the dialog and again in the coroutine for the
// value. True means that the text was a number, not that it has been stored; a failed write is
// reported later through the failure signal.
bool SettingsHome::saveInterval(const QString& text)
{
    if (!intervalFromText(text))
        return false;
    // Wraps the change because the runner takes a task without a result, while the change returns
    // a bool.
    run([](QPointer<SettingsHome> self, QString typed) -> QCoro::Task<> {
        if (self)
            co_await self->changeInterval(typed);
    }(QPointer<SettingsHome>(this), text));
    return true;
}

QCoro::Task<bool> SettingsHome::changeInterval(QString text)
{
    const std::optional<int> seconds = intervalFromText(text);
    if (!seconds || !m_settings)
        co_return false;
    QPointer<SettingsHome> self(this);
    // The clamped value is what gets stored and announced: "100" is stored as 300 and announced as
    // 5 minutes.
    co_await m_settings->setAutoUpdateIntervalSeconds(*seconds);
    // The write has succeeded by now, so the result is true even when nobody is left to notify.
    if (!self)
        co_return true;
    Q_EMIT intervalChanged();
    Q_EMIT notice(QStringLiteral("Scheduled interval set to ") + QString::number(*seconds / 60) + QStringLiteral(" minutes"),
                  kUpdateNoticeMs);
    co_return true;
}

void SettingsHome::checkForUpdates()
{
    Q_EMIT notice(QStringLiteral("Checking for updates..."), kUpdateNoticeMs);
    // Calling an empty std::function would throw, so this test has to come before the call below.
    if (!m_checkForUpdates)
        return;
    // A check that cannot run (no updater on this platform) says so here, where it was asked for.
    fireAndForget([](QPointer<SettingsHome> self, QCoro::Task<std::optional<QString>> check) -> QCoro::Task<> {
        // An empty result means that the check ran, and nothing more is said here.
        const std::optional<QString> failure = co_await std::move(check);
        if (self && failure)
            Q_EMIT self->failed(*failure);
    }(this, m_checkForUpdates()));
}

}  // namespace zarn

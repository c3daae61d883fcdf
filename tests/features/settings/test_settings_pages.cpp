// What the settings pages do besides laying out: the settings home's changes and messages, the reset
// of the shipped servers' flag, the API keys page's checks and outcomes, and the licences list.
#include "await_task.h"
#include "core/logging/logger_service.h"
#include "core/services/bundled_mcp_service.h"
#include "core/services/secure_storage_service.h"
#include "core/services/service_locator.h"
#include "core/services/settings_service.h"
#include "core/services/storage_service.h"
#include "core/state/debug_mode_notifier.h"
#include "core/state/error_details_notifier.h"
#include "core/state/language_notifier.h"
#include "fake_secret_store.h"
#include "features/settings/presentation/api_key_notifier.h"
#include "features/settings/presentation/api_key_page.h"
#include "features/settings/presentation/bundled_servers_reset.h"
#include "features/settings/presentation/license_list_model.h"
#include "features/settings/presentation/settings_home.h"
#include "l10n/app_localizations.h"
#include "temp_preferences.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace zarn;
using zarn::test::awaitTask;
using zarn::test::FakeSecretStore;
using zarn::test::TempPreferencesFolder;

// Calls the page objects directly, with no window, and reads each outcome from their signals, from
// the settings and from the stored preferences. The init() slot builds the storage, then the
// settings over it, then three notifiers over the settings, and makeHome() joins these into a
// settings home. A signal spy has to be attached before the call it watches, as it records only
// what is emitted afterwards. Expected texts are English unless a test sets another language
// first.
class TestSettingsPages : public QObject {
    Q_OBJECT

    std::unique_ptr<TempPreferencesFolder> m_folder;
    // Reverse destruction order ends the notifiers first, then the settings they refer to, then
    // this storage and its folder.
    std::unique_ptr<StorageService> m_storage;
    std::unique_ptr<SettingsService> m_settings;
    std::unique_ptr<LanguageNotifier> m_language;
    std::unique_ptr<DebugModeNotifier> m_debug;
    std::unique_ptr<ErrorDetailsNotifier> m_errorDetails;
    int m_updateChecks = 0;
    // Empty when the check could be started; otherwise the reason why it could not, which the page
    // reports.
    std::optional<QString> m_updateFailure;

    // The home receives raw pointers and a callback into this fixture, so it must end before
    // init() replaces them. The tests keep it in a local variable.
    std::unique_ptr<SettingsHome> makeHome()
    {
        SettingsHome::Dependencies deps;
        deps.language = m_language.get();
        deps.debugMode = m_debug.get();
        deps.errorDetails = m_errorDetails.get();
        deps.settings = m_settings.get();
        // The counter shows that the check was reached, whatever result it then gives.
        deps.checkForUpdates = [this]() -> QCoro::Task<std::optional<QString>> {
            ++m_updateChecks;
            // A copy, so a later change of the member does not alter this result.
            std::optional<QString> failure = m_updateFailure;
            co_return failure;
        };
        return std::make_unique<SettingsHome>(std::move(deps));
    }

private Q_SLOTS:
    void initTestCase() { serviceLocator().get<LoggerService>().setConsoleEnabled(false); }

    // Runs before each data row as well, so a language or interval set by one row does not reach
    // the next.
    void init()
    {
        // The old folder's end lifts the override: it goes before the new one is made.
        m_language.reset();
        // The notifiers were built on a reference to the settings, so they go before the settings
        // do.
        m_debug.reset();
        m_errorDetails.reset();
        m_settings.reset();
        m_storage.reset();
        m_folder.reset();
        m_folder = std::make_unique<TempPreferencesFolder>();
        m_storage = std::make_unique<StorageService>();
        m_storage->load();
        m_settings = std::make_unique<SettingsService>();
        awaitTask(m_settings->init(*m_storage));
        m_language = std::make_unique<LanguageNotifier>(*m_settings);
        m_debug = std::make_unique<DebugModeNotifier>(*m_settings);
        m_errorDetails = std::make_unique<ErrorDetailsNotifier>(*m_settings);
        m_updateChecks = 0;
    }

    void defaults()
    {
        auto home = makeHome();
        // The default of 3600 seconds, shown in minutes.
        QCOMPARE(home->intervalText(), QStringLiteral("60 minutes"));
        QVERIFY(home->autoUpdateOnStartup());
        QCOMPARE(home->languageName(), QStringLiteral("English"));
        QVERIFY(!home->version().isEmpty());
    }

    // The typed text is in seconds and is brought into the range 300 to 86400, while the message
    // speaks of whole minutes: 3700 / 60 is 61.67 and shows as 61. A negative number is still a
    // number and becomes 300, but "90.5" is not a whole one and is refused. An empty message
    // column marks the refused rows.
    void interval_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("message");
        QTest::newRow("below the range") << "60" << 300 << "Scheduled interval set to 5 minutes";
        QTest::newRow("above the range") << "100000" << 86400 << "Scheduled interval set to 1440 minutes";
        QTest::newRow("spaces around") << " 3700 " << 3700 << "Scheduled interval set to 61 minutes";
        QTest::newRow("negative") << "-5" << 300 << "Scheduled interval set to 5 minutes";
        QTest::newRow("not a number") << "abc" << 3600 << "";
        QTest::newRow("fraction") << "90.5" << 3600 << "";
        QTest::newRow("empty") << "" << 3600 << "";
    }
    void interval()
    {
        QFETCH(QString, typed);
        QFETCH(int, stored);
        QFETCH(QString, message);
        auto home = makeHome();
        QSignalSpy notices(home.get(), &SettingsHome::notice);
        // The result tells whether the text was accepted, not whether it was used unchanged: "60"
        // returns true and stores 300.
        QCOMPARE(awaitTask(home->changeInterval(typed)), !message.isEmpty());
        QCOMPARE(m_settings->autoUpdateIntervalSeconds(), stored);
        QCOMPARE(home->intervalSeconds(), stored);
        if (message.isEmpty()) {
            QCOMPARE(notices.size(), 0);
            // The 3600 read above is the default, not a value written by the refused input.
            QVERIFY(!m_storage->containsKey(QStringLiteral("auto_update_interval_seconds")));
        } else {
            QCOMPARE(notices.size(), 1);
            QCOMPARE(notices.first().at(0).toString(), message);
        }
    }

    // The message uses the language in force before the change, also for the name of the new one:
    // going from French to English says "anglais".
    void languageMessageIsInTheLanguageBefore_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("message");
        QTest::newRow("en to fr") << "en" << "fr" << "Langue changée en français";
        QTest::newRow("en to ar") << "en" << "ar" << "تم تغيير اللغة إلى العربية";
        QTest::newRow("fr to en") << "fr" << "en" << "Langue changée en anglais";
        QTest::newRow("ar to fr") << "ar" << "fr" << "تم تغيير اللغة إلى الفرنسية";
        QTest::newRow("ar to en") << "ar" << "en" << "تم تغيير اللغة إلى الإنجليزية";
    }
    void languageMessageIsInTheLanguageBefore()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, message);
        // Set on the notifier before the spies exist, so this first change is not counted below.
        awaitTask(m_language->setLanguage(from));
        auto home = makeHome();
        QSignalSpy notices(home.get(), &SettingsHome::notice);
        QSignalSpy changed(home.get(), &SettingsHome::languageChanged);
        awaitTask(home->changeLanguage(to));
        QCOMPARE(m_language->state(), to);
        QCOMPARE(m_settings->language(), to);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.first().at(0).toString(), message);
        QCOMPARE(notices.first().at(1).toInt(), 2000);
        // The language already in force: nothing.
        awaitTask(home->changeLanguage(to));
        // Still the one notice from the first change.
        QCOMPARE(notices.size(), 1);
    }

    void debugModeAndErrorDetails()
    {
        auto home = makeHome();
        QSignalSpy notices(home.get(), &SettingsHome::notice);
        awaitTask(home->changeDebugMode(true));
        QVERIFY(m_settings->debugMode());
        QVERIFY(home->debugMode());
        QCOMPARE(notices.last().at(0).toString(), QStringLiteral("Debug mode enabled"));
        QCOMPARE(notices.last().at(1).toInt(), 2000);
        // The same home switches to French texts for its next message, so it looks up the language
        // when it speaks and not when it is made.
        awaitTask(m_language->setLanguage(QStringLiteral("fr")));
        awaitTask(home->changeDebugMode(false));
        QCOMPARE(notices.last().at(0).toString(), QStringLiteral("Mode débogage désactivé"));

        // The test starts from whatever the value is, so it does not depend on the default.
        const bool before = home->showErrorDetails();
        QSignalSpy detailsChanged(home.get(), &SettingsHome::showErrorDetailsChanged);
        // This call cannot be awaited, so the signal is waited for instead before the values are
        // read.
        home->toggleErrorDetails();
        QTRY_COMPARE(detailsChanged.size(), 1);
        QCOMPARE(home->showErrorDetails(), !before);
        QCOMPARE(m_settings->showErrorDetails(), !before);
    }

    // The startup switch can be awaited, but checkForUpdates() returns at once and reports through
    // signals.
    void updateSettings()
    {
        auto home = makeHome();
        QSignalSpy notices(home.get(), &SettingsHome::notice);
        awaitTask(home->changeAutoUpdateOnStartup(false));
        QVERIFY(!m_settings->autoUpdateOnStartup());
        QVERIFY(!home->autoUpdateOnStartup());
        QCOMPARE(notices.last().at(0).toString(), QStringLiteral("Auto update on startup disabled"));
        QSignalSpy failures(home.get(), &SettingsHome::failed);
        home->checkForUpdates();
        // Read without waiting: the notice is out before checkForUpdates() returns, while the
        // check itself may come later.
        QCOMPARE(notices.last().at(0).toString(), QStringLiteral("Checking for updates..."));
        QCOMPARE(notices.last().at(1).toInt(), 4000);
        QTRY_COMPARE(m_updateChecks, 1);
        // Gives a late failure the chance to arrive before the next line claims there was none.
        QCoreApplication::processEvents();
        QVERIFY(failures.isEmpty());
        // A check that cannot run says why.
        m_updateFailure = QStringLiteral("Automatic updates are not supported on this platform");
        home->checkForUpdates();
        QTRY_COMPARE(failures.size(), 1);
        // The callback's reason reaches the page unchanged.
        QCOMPARE(failures.last().at(0).toString(), *m_updateFailure);
        // Cleared here because init() resets the counter but not this reason.
        m_updateFailure.reset();
    }

    void resetRemovesTheFlag()
    {
        // The name comes from the service that owns the flag, so the test follows it if it
        // changes.
        const QString flag = QString::fromUtf8(BundledMcpService::kInitializedFlag);
        // Stored first, so that the reset has something to remove.
        awaitTask(m_storage->setBool(flag, true));
        BundledServersReset reset(m_storage.get());
        QSignalSpy succeeded(&reset, &BundledServersReset::succeeded);
        QVERIFY(awaitTask(reset.resetFlag()));
        QVERIFY(!m_storage->containsKey(flag));
        QCOMPARE(succeeded.size(), 1);
        // Again, with no flag left: the same success.
        QVERIFY(awaitTask(reset.resetFlag()));
        QCOMPARE(succeeded.size(), 2);

        // On this storage load() was never called, which makes it refuse the removal.
        StorageService unusable(m_folder->path() + QStringLiteral("/other.json"));
        BundledServersReset failing(&unusable);
        QSignalSpy failed(&failing, &BundledServersReset::failed);
        // The refusal comes back as false and as a signal with its text; it does not escape as an
        // exception.
        QVERIFY(!awaitTask(failing.resetFlag()));
        QCOMPARE(failed.size(), 1);
        QVERIFY(failed.first().at(0).toString().contains(QStringLiteral("before StorageService.init")));
    }

    // The message has the same shape in each language: a title, an empty line, a line of text, the
    // steps from index 3, an empty line at index 5 and a closing line. A translation that loses or
    // adds a line break fails here.
    void resetSuccessMessageHasSevenLines_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("first");
        QTest::newRow("en") << "en" << "Initialization flag cleared!";
        QTest::newRow("fr") << "fr" << "Drapeau d'initialisation effacé !";
        QTest::newRow("ar") << "ar" << "تم مسح علامة التهيئة!";
    }
    void resetSuccessMessageHasSevenLines()
    {
        QFETCH(QString, language);
        QFETCH(QString, first);
        const QStringList lines = lookupAppLocalizations(language).resetServersSuccessMessage().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 7);
        QCOMPARE(lines.at(0), first);
        QVERIFY(lines.at(1).isEmpty());
        QVERIFY(lines.at(5).isEmpty());
        QVERIFY(lines.at(3).startsWith(QStringLiteral("1. ")));
    }

    void backendUrlChecks_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty") << "" << "Please enter a URL";
        QTest::newRow("leading space") << " https://api.example.com" << "URL must start with http:// or https://";
        QTest::newRow("capital scheme") << "HTTPS://api.example.com" << "URL must start with http:// or https://";
        QTest::newRow("no scheme") << "api.example.com" << "URL must start with http:// or https://";
        QTest::newRow("other scheme") << "ftp://api.example.com" << "URL must start with http:// or https://";
        QTest::newRow("local with port") << "http://localhost:8080" << "";
        QTest::newRow("loopback with port") << "http://127.0.0.1:3000/api" << "";
        QTest::newRow("https") << "https://api.example.com" << "";
        QTest::newRow("unparseable") << "http://exa mple.com" << "Invalid URL format";
        QTest::newRow("bad port") << "https://example.com:99999" << "Invalid URL format";
        QTest::newRow("no host") << "https://" << "Invalid URL format";
    }
    void backendUrlChecks()
    {
        QFETCH(QString, url);
        QFETCH(QString, error);
        // The page gets no holder, so these checks must work from the text and the language alone.
        ApiKeyPage page(nullptr, m_language.get());
        QCOMPARE(page.validateBackendUrl(url), error);
    }

    void backendUrlChecksAreLocalised()
    {
        awaitTask(m_language->setLanguage(QStringLiteral("ar")));
        ApiKeyPage page(nullptr, m_language.get());
        // A null string counts as empty and gets the message for a missing address, now in Arabic.
        QCOMPARE(page.validateBackendUrl(QString()), QStringLiteral("يرجى إدخال رابط"));
    }

    // The question is asked for plain http to a host other than this machine. An address on the
    // local network counts as remote, since the traffic still leaves the machine; the IPv6
    // loopback is written in brackets, as URLs require.
    void unencryptedRemote_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("asks");
        QTest::newRow("https") << "https://api.example.com" << false;
        QTest::newRow("localhost") << "http://localhost:8080" << false;
        QTest::newRow("loopback v4") << "http://127.0.0.1:8080" << false;
        QTest::newRow("loopback v6") << "http://[::1]:8080" << false;
        QTest::newRow("remote host") << "http://api.example.com" << true;
        QTest::newRow("lan address") << "http://192.168.1.20:8080" << true;
    }
    void unencryptedRemote()
    {
        QFETCH(QString, url);
        QFETCH(bool, asks);
        // A static function: it needs neither a page nor a language.
        QCOMPARE(ApiKeyPage::isUnencryptedRemote(url), asks);
    }

    // The shortest accepted key has 20 characters, so 19 and 20 test both sides of the limit. An
    // empty key has a message of its own.
    void keyChecks_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty") << "" << "API key is required";
        QTest::newRow("19") << QString(19, QLatin1Char('k')) << "Please enter a valid API key";
        QTest::newRow("20") << QString(20, QLatin1Char('k')) << "";
    }
    void keyChecks()
    {
        QFETCH(QString, key);
        QFETCH(QString, error);
        ApiKeyPage page(nullptr, m_language.get());
        QCOMPARE(page.validateApiKey(key), error);
        // The name is not trimmed: a single space passes and only an empty name is refused.
        QCOMPARE(page.validateAccountName(QStringLiteral(" ")), QString());
        QCOMPARE(page.validateAccountName(QString()), QStringLiteral("Please enter an account name"));
    }

    // The page's outcomes: a save's failure shows the holder's text, delete-all says its failure.
    void pageOutcomes()
    {
        // Kept outside the store, so the test can break and mend it while the holder is in use.
        auto secrets = std::make_shared<FakeSecretStore::Contents>();
        SecureStorageService store;
        store.init(std::make_unique<FakeSecretStore>(secrets));
        // No callbacks and no default address are given, as this test uses only the operations on
        // provider keys.
        ApiKeyNotifier::Dependencies deps;
        deps.secureStorage = &store;
        deps.settings = m_settings.get();
        ApiKeyNotifier holder(std::move(deps));
        // The load on creation must be over first, or its result could mix with the outcomes
        // below.
        QTRY_VERIFY(!holder.isLoading());
        // Declared after the holder and the store, so it is destroyed before them.
        ApiKeyPage page(&holder, m_language.get());
        QSignalSpy notices(&page, &ApiKeyPage::notice);
        QSignalSpy failures(&page, &ApiKeyPage::failed);

        // The run functions return the task behind a page action, so the test can wait for its
        // end; the provider is chosen by its name.
        awaitTask(page.runSaveKey(QStringLiteral("openai"), QStringLiteral("sk-0123456789abcdefghij")));
        QCOMPARE(notices.last().at(0).toString(), QStringLiteral("API key saved successfully"));
        QCOMPARE(notices.last().at(2).toBool(), true);
        QCOMPARE(holder.maskedOpenAiKey(), QStringLiteral("••••ghij"));

        // From here the store refuses its operations, and the OpenAI key saved above stays in it.
        secrets->failure = SecretStoreError(SecretStoreError::Kind::Failed, QStringLiteral("store broke"));
        awaitTask(page.runSaveKey(QStringLiteral("claude"), QStringLiteral("sk-0123456789abcdefghij")));
        QVERIFY(failures.last().at(0).toString().startsWith(QStringLiteral("Failed to save Claude API key: ")));
        awaitTask(page.runDeleteAllKeys());
        QCOMPARE(failures.last().at(0).toString(), QStringLiteral("Failed to delete all API keys"));
        // The delete shows a fixed text without the store's reason, where the save above passed on
        // the holder's own error.
        awaitTask(page.runDeleteKey(QStringLiteral("gemini")));
        QCOMPARE(failures.last().at(0).toString(), QStringLiteral("Failed to delete API key"));

        // With the store working again, the delete can remove the OpenAI key that survived the
        // failed attempt.
        secrets->failure.reset();
        awaitTask(page.runDeleteAllKeys());
        QCOMPARE(notices.last().at(0).toString(), QStringLiteral("All API keys deleted"));
        QVERIFY(!holder.hasAnyKey());
    }

    void builtInLicences()
    {
        LicenseListModel model;
        // Checks that the model keeps the rules of Qt's item models, and reports a breach as a
        // failure of this test.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(model.count() > 5);
        QStringList names;
        for (const LicenseListModel::Entry& entry : model.entries())
            names << entry.name;
        // The second argument puts the name of the missing package into the failure message.
        for (const char* expected : {"qt6-base", "qt6-declarative", "qcoro", "qtkeychain", "nlohmann-json3", "cmark-gfm"})
            QVERIFY2(names.contains(QLatin1String(expected)), expected);
        // The names were collected in the order of the entries, so the index fits both lists. The
        // loop above has already ended the test if the name is missing, so indexOf cannot give -1
        // here.
        const LicenseListModel::Entry& qt = model.entries().at(names.indexOf(QStringLiteral("qt6-base")));
        QVERIFY(!qt.version.isEmpty());
        QVERIFY(!qt.licenses.isEmpty());
        // The length tells a full licence text from a mere name or a short notice.
        QVERIFY(qt.text.size() > 1000);
        // A file that does not exist gives an empty list.
        QVERIFY(LicenseListModel::read(QStringLiteral("/nonexistent.json")).isEmpty());
    }
};

// The generated main() runs the private slots in the order of their declaration, with init()
// before each.
QTEST_MAIN(TestSettingsPages)
#include "test_settings_pages.moc"

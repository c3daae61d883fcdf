// Settings: defaults, stored values, the error-details rule, reset of the system prompt, state entries.
#include "core/services/settings_service.h"
#include "core/services/storage_service.h"
#include "core/state/debug_mode_notifier.h"
#include "core/state/error_details_notifier.h"
#include "core/state/language_notifier.h"
#include "await_task.h"
#include "log_capture.h"
#include "temp_preferences.h"

#include <QDir>
#include <QFile>

#include <QSignalSpy>
#include <QTest>

using namespace zarn;
using zarn::test::awaitTask;
using zarn::test::TempPreferencesFolder;

namespace {

// Members are built in declaration order and destroyed in reverse, so the temporary folder exists
// before the storage and goes after both services. The storage is loaded before the settings are
// initialised from it.
struct Fixture {
    TempPreferencesFolder folder;
    StorageService storage;
    SettingsService settings;
    Fixture()
    {
        storage.load();
        awaitTask(settings.init(storage));
    }
};

// Every getter as text, for one table.
QString readSetting(const SettingsService& settings, const QString& name)
{
    // An absent prompt becomes a marker text, which keeps it distinct from a prompt stored as an
    // empty string.
    if (name == QLatin1String("customSystemPrompt"))
        return settings.customSystemPrompt().value_or(QStringLiteral("<none>"));
    if (name == QLatin1String("useCustomSystemPrompt"))
        return QVariant(settings.useCustomSystemPrompt()).toString();
    if (name == QLatin1String("debugMode"))
        return QVariant(settings.debugMode()).toString();
    if (name == QLatin1String("zarnBackendUrl"))
        return settings.zarnBackendUrl();
    if (name == QLatin1String("language"))
        return settings.language();
    if (name == QLatin1String("autoUpdateIntervalSeconds"))
        return QString::number(settings.autoUpdateIntervalSeconds());
    if (name == QLatin1String("autoUpdateOnStartup"))
        return QVariant(settings.autoUpdateOnStartup()).toString();
    if (name == QLatin1String("showErrorDetails"))
        return QVariant(settings.showErrorDetails()).toString();
    // No table row expects this text, so a misspelt getter name fails the comparison instead of
    // passing unnoticed.
    return QStringLiteral("<unknown getter>");
}

// A plain function that passes on the setter's own task. It adds no coroutine frame of its own
// that would hold these references while suspended.
QCoro::Task<> writeSetting(SettingsService& settings, const QString& name, const QString& value)
{
    // Only the exact text "true" gives true. For text and number settings the flag is worked out
    // too, but their branches use the value itself.
    const bool flag = value == QLatin1String("true");
    if (name == QLatin1String("customSystemPrompt"))
        return settings.setSystemPrompt(value);
    if (name == QLatin1String("useCustomSystemPrompt"))
        return settings.setUseCustomPrompt(flag);
    if (name == QLatin1String("debugMode"))
        return settings.setDebugMode(flag);
    if (name == QLatin1String("zarnBackendUrl"))
        return settings.setZarnBackendUrl(value);
    if (name == QLatin1String("language"))
        return settings.setLanguage(value);
    if (name == QLatin1String("autoUpdateIntervalSeconds"))
        return settings.setAutoUpdateIntervalSeconds(value.toInt());
    if (name == QLatin1String("autoUpdateOnStartup"))
        return settings.setAutoUpdateOnStartup(flag);
    // Reached by names not matched above; in the tables that is showErrorDetails.
    return settings.setShowErrorDetails(flag);
}

}  // namespace

// Checks the settings against real preference files in a temporary folder, mostly through tables
// that name a getter and give values as text. The shared table function stands outside the slots
// section because Qt Test runs private slots as tests; the two data slots call it instead.
class TestSettingsService : public QObject {
    Q_OBJECT

    void settingsTable()
    {
        // A row proves something only if its stored value differs from the default, as 60 does
        // from 3600: otherwise a lost write would read back just the same. The key column is the
        // name inside the file, so renaming a key in the service fails here.
        QTest::addColumn<QString>("getter");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("defaultValue");
        QTest::addColumn<QString>("storedValue");
        QTest::newRow("system prompt") << "customSystemPrompt" << "system_prompt" << "<none>" << "Be brief.";
        QTest::newRow("use custom prompt") << "useCustomSystemPrompt" << "use_custom_system_prompt" << "false" << "true";
        QTest::newRow("debug mode") << "debugMode" << "debug_mode" << "false" << "true";
        QTest::newRow("backend url") << "zarnBackendUrl" << "zarn_backend_url" << SettingsService::productionBackendUrl()
                                     << "http://127.0.0.1:9999/";
        QTest::newRow("language") << "language" << "app_language" << "en" << "ar";
        QTest::newRow("update interval") << "autoUpdateIntervalSeconds" << "auto_update_interval_seconds" << "3600" << "60";
        QTest::newRow("update on start") << "autoUpdateOnStartup" << "auto_update_on_startup" << "true" << "false";
        QTest::newRow("error details") << "showErrorDetails" << "show_error_details" << "false" << "true";
    }

private Q_SLOTS:
    void defaultsAndStoredValues_data() { settingsTable(); }
    void defaultsAndStoredValues()
    {
        QFETCH(QString, getter);
        QFETCH(QString, key);
        QFETCH(QString, defaultValue);
        QFETCH(QString, storedValue);
        Fixture f;
        // The default has to be read before the write, while the fresh folder holds no value for
        // this setting.
        QCOMPARE(readSetting(f.settings, getter), defaultValue);
        awaitTask(writeSetting(f.settings, getter, storedValue));
        QVERIFY(f.storage.containsKey(key));
        QCOMPARE(readSetting(f.settings, getter), storedValue);
        // The value is in the file, with its type, for the next start.
        StorageService reopened(f.storage.filePath());
        reopened.load();
        // This second pair shares no objects with the fixture, so the stored value can reach it
        // only through the file. It also shows that the write was complete when the setter's task
        // ended, as nothing is flushed in between.
        SettingsService again;
        awaitTask(again.init(reopened));
        QCOMPARE(readSetting(again, getter), storedValue);
    }

    void beforeInitGettersGiveDefaultsAndSettersStoreNothing_data() { settingsTable(); }
    // Without init the settings have no storage. A setter's task must still finish, and its value
    // must not linger in memory: after writing 60, the interval still reads 3600.
    void beforeInitGettersGiveDefaultsAndSettersStoreNothing()
    {
        QFETCH(QString, getter);
        QFETCH(QString, defaultValue);
        QFETCH(QString, storedValue);
        SettingsService settings;
        awaitTask(writeSetting(settings, getter, storedValue));
        QCOMPARE(readSetting(settings, getter), defaultValue);
    }

    void productionBackendIsADeploymentSetting()
    {
        QVERIFY(!SettingsService::productionBackendUrl().isEmpty());
        // This looks at the form of the address alone; no connection is made.
        QVERIFY(QUrl(SettingsService::productionBackendUrl()).isValid());
    }

    // Covers three states. With debug on and nothing stored for the details, they read true. A
    // stored false then wins although debug is still on. Last, debug is off and a stored true wins
    // again, so once a value is stored the debug mode no longer decides.
    void errorDetailsFollowDebugModeUntilStored()
    {
        Fixture f;
        awaitTask(f.settings.setDebugMode(true));
        QVERIFY(f.settings.showErrorDetails());
        awaitTask(f.settings.setShowErrorDetails(false));
        QVERIFY(!f.settings.showErrorDetails());
        awaitTask(f.settings.setDebugMode(false));
        awaitTask(f.settings.setShowErrorDetails(true));
        QVERIFY(f.settings.showErrorDetails());
    }

    // Reset treats the two keys differently: the prompt text is removed, while the switch is
    // written as false. Comparing with an optional holding false tells that apart from a missing
    // key, which would be an empty optional.
    void resetSystemPromptStoresFalse()
    {
        Fixture f;
        awaitTask(f.settings.setSystemPrompt(QStringLiteral("Answer in verse.")));
        awaitTask(f.settings.setUseCustomPrompt(true));
        awaitTask(f.settings.resetSystemPrompt());
        QVERIFY(!f.storage.containsKey(QStringLiteral("system_prompt")));
        QCOMPARE(f.storage.getBool(QStringLiteral("use_custom_system_prompt")), std::optional<bool>(false));
        QCOMPARE(f.settings.customSystemPrompt(), std::nullopt);
    }

    // A value edited by hand or left by another version must not lock the user out: it reads as the
    // default with a warning, stays in the file, and the next change of that setting replaces it.
    void storedValueOfWrongTypeReadsAsTheDefault_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("stored");  // JSON value
        QTest::addColumn<QString>("getter");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("typeText");
        // The stored column is pasted into the document as it is, so a JSON text needs its own
        // quotes inside the bytes, as in the next row. The last column must match the wording of
        // the warning exactly.
        QTest::newRow("language as number") << "app_language" << QByteArray("5") << "language" << "en" << "holds a integer, not a text";
        QTest::newRow("debug mode as text") << "debug_mode" << QByteArray("\"yes\"") << "debugMode" << "false" << "holds a text, not a truth value";
        QTest::newRow("interval as truth value") << "auto_update_interval_seconds" << QByteArray("true") << "autoUpdateIntervalSeconds" << "3600" << "holds a truth value, not a integer";
        // A fraction is refused as a whole, not cut down to 1: the getter gives 3600.
        QTest::newRow("interval as fraction") << "auto_update_interval_seconds" << QByteArray("1.5") << "autoUpdateIntervalSeconds" << "3600" << "holds a number, not a integer";
        QTest::newRow("prompt as list") << "system_prompt" << QByteArray("[\"a\"]") << "customSystemPrompt" << "<none>" << "holds a list, not a text";
        QTest::newRow("backend as object") << "zarn_backend_url" << QByteArray("{}") << "zarnBackendUrl" << SettingsService::productionBackendUrl() << "holds a object, not a text";
    }
    void storedValueOfWrongTypeReadsAsTheDefault()
    {
        QFETCH(QString, key);
        QFETCH(QByteArray, stored);
        QFETCH(QString, getter);
        QFETCH(QString, expected);
        QFETCH(QString, typeText);
        TempPreferencesFolder folder;
        // The file is written by hand before any storage exists, so its name must be the one
        // StorageService opens by default in this folder.
        const QString path = QDir(folder.path()).filePath(QStringLiteral("preferences.json"));
        // The first row gives {"app_language": 5, "kept": true}. The second entry is a bystander
        // that shows later whether changing one setting preserves the others.
        const QByteArray document = "{\"" + key.toUtf8() + "\": " + stored + ", \"kept\": true}";
        {
            // Leaving the block closes the file, which flushes the bytes before the storage loads
            // them.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(document);
        }
        StorageService storage;
        storage.load();
        SettingsService settings;
        awaitTask(settings.init(storage));
        // Capture starts after init, so the count below covers warnings from the reads alone.
        test::LogCapture log;

        // Read twice on purpose: the value must be the default both times, but the warning may
        // appear just once.
        QCOMPARE(readSetting(settings, getter), expected);
        QCOMPARE(readSetting(settings, getter), expected);
        // For the first row the filter looks for: Preference "app_language" holds a integer, not a
        // text. It matches part of a message, so text before or after it does not matter.
        const QStringList warnings = log.messages().filter(QStringLiteral("Preference \"%1\" %2").arg(key, typeText));
        QCOMPARE(warnings.size(), 1);  // once, however often it is read
        QVERIFY(storage.containsKey(key));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), document);  // read-only: the file stays as it was
        }

        // Picks a valid value other than the default, so the read after the write cannot pass by
        // falling back. The last text serves both the prompt row and the backend row.
        const QString changed = getter == QLatin1String("language") ? QStringLiteral("fr")
            : getter == QLatin1String("debugMode")                  ? QStringLiteral("true")
            : getter == QLatin1String("autoUpdateIntervalSeconds")  ? QStringLiteral("60")
                                                                    : QStringLiteral("http://127.0.0.1:9");
        awaitTask(writeSetting(settings, getter, changed));
        QCOMPARE(readSetting(settings, getter), changed);
        // A new storage reads the file back. If the write had dropped the bystander entry,
        // value_or would turn its absence into a failure.
        StorageService reread;
        reread.load();
        QVERIFY(reread.getBool(QStringLiteral("kept")).value_or(false));
    }

    // Each notifier takes its starting state from the settings when it is built, so the settings
    // are changed first. After that, a change made through a notifier must show in its own state
    // and in the settings alike.
    void stateEntries()
    {
        Fixture f;
        awaitTask(f.settings.setDebugMode(true));
        awaitTask(f.settings.setLanguage(QStringLiteral("fr")));

        DebugModeNotifier debug(f.settings);
        QVERIFY(debug.state());
        // The spy has to be connected before the change, as it misses earlier signals. A count of
        // 1 rules out a second signal for the same change.
        QSignalSpy debugChanged(&debug, &StateNotifierBase::stateChanged);
        awaitTask(debug.setValue(false));
        QVERIFY(!debug.state());
        QVERIFY(!f.settings.debugMode());
        QCOMPARE(debugChanged.count(), 1);

        LanguageNotifier language(f.settings);
        QCOMPARE(language.state(), QStringLiteral("fr"));
        awaitTask(language.setLanguage(QStringLiteral("ar")));
        QCOMPARE(language.state(), QStringLiteral("ar"));
        QCOMPARE(f.settings.language(), QStringLiteral("ar"));

        // Error details start from the debug mode (now off); two toggles restore store and state.
        ErrorDetailsNotifier details(f.settings);
        QVERIFY(!details.state());
        awaitTask(details.toggle());
        QVERIFY(details.state());
        QCOMPARE(f.storage.getBool(QStringLiteral("show_error_details")), std::optional<bool>(true));
        // Toggling back writes an explicit false and does not remove the key, so from here on the
        // details no longer follow the debug mode.
        awaitTask(details.toggle());
        QVERIFY(!details.state());
        QCOMPARE(f.storage.getBool(QStringLiteral("show_error_details")), std::optional<bool>(false));
    }
};

QTEST_GUILESS_MAIN(TestSettingsService)
#include "test_settings_service.moc"

// The summary settings holder over a real preferences file.
#include "core/services/service_locator.h"
#include "features/chat/presentation/summary_settings_notifier.h"

#include "await_task.h"
#include "core/logging/logger_service.h"
#include "core/services/storage_service.h"
#include "log_capture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace zarn;
using namespace zarn::test;
using N = SummarySettingsNotifier;

// Exercises the settings notifier over a preferences file where each setting has its own key.
// holder() builds a notifier and waits for its first load, and loaded() does so with a throwaway
// one, which shows what an earlier notifier left in the shared store. init() deletes the file and
// opens a new store before each data row. Where log lines are checked, the capture is created
// shortly before the action that should write them, so earlier messages are less likely to satisfy
// the check.
class TestSummarySettingsNotifier : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<StorageService> m_storage;

    // A fresh holder over the current store, loaded.
    std::unique_ptr<N> holder()
    {
        auto notifier = std::make_unique<N>(*m_storage, serviceLocator().get<LoggerService>());
        // Loading is asynchronous, and callers dereference state().value() without checking it, so
        // the notifier is handed out after its first load.
        awaitTask(notifier->future());
        return notifier;
    }
    // The entity is returned by copy because the temporary notifier is destroyed at the end of
    // this expression.
    SummarySettingsEntity loaded() { return *holder()->state().value(); }

private Q_SLOTS:
    void initTestCase() { serviceLocator().get<LoggerService>().setConsoleEnabled(false); }

    void init()
    {
        // Has to come before the store is opened, or the old values would be loaded. The result is
        // ignored, since on the first run there is no file to remove.
        QFile::remove(m_dir.filePath("prefs.json"));
        m_storage = std::make_unique<StorageService>(m_dir.filePath("prefs.json"));
        awaitTask(m_storage->init());
    }

    void emptyStoreGivesDefaults()
    {
        // Created before the notifier so that the line written while loading is caught.
        LogCapture logs;
        auto notifier = std::make_unique<N>(*m_storage, serviceLocator().get<LoggerService>());
        const SummarySettingsEntity s = awaitTask(notifier->future());
        QCOMPARE(s, SummarySettingsEntity());
        QVERIFY(s.showSummaries && s.autoGenerateEnabled && s.smartReadIntegration && s.showInChatHistory);
        QVERIFY(!s.allowManualGeneration && !s.customSummaryPrompt && s.customDialects.isEmpty());
        QCOMPARE(s.selectedDialectId, QStringLiteral("english_us"));
        QVERIFY(logs.contains(QStringLiteral("Loaded summary settings: conversational, auto: true")));
    }

    void storedValuesAreNormalised()
    {
        // Numbers outside the range are clamped to the nearest end: 7 becomes the last style,
        // casual, and -1 the first length, short.
        awaitTask(m_storage->setInt(N::kStyle, 7));
        awaitTask(m_storage->setInt(N::kLength, -1));
        awaitTask(m_storage->setString(N::kSelectedDialectId, "klingon"));
        awaitTask(m_storage->setString(N::kCustomPrompt, ""));
        awaitTask(m_storage->setBool(N::kAutoGenerate, false));
        const SummarySettingsEntity s = loaded();
        QCOMPARE(s.style, SummaryStyle::casual);
        QCOMPARE(s.length, SummaryLength::shortLength);
        QCOMPARE(s.selectedDialectId, QStringLiteral("english_us"));
        // Stored empty text is read as having no custom prompt.
        QCOMPARE(s.customSummaryPrompt, std::nullopt);
        QVERIFY(!s.autoGenerateEnabled);
        QCOMPARE(m_storage->getString(N::kSelectedDialectId), std::optional<QString>("klingon"));  // not rewritten
    }

    void customDialectsText_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("ids");
        // Whether the key is still in the store after loading, or was removed because its text
        // could not be decoded.
        QTest::addColumn<bool>("keyKept");
        // Valid JSON that is not a list gives no dialects, but it does not count as a decoding
        // failure, so the key stays.
        QTest::newRow("object") << "{}" << QStringList{} << true;
        QTest::newRow("not json") << "not json" << QStringList{} << false;
        // The 3 between the two objects is skipped and its neighbours are kept.
        QTest::newRow("number among objects")
            << R"([{"id":"a","name":"A","promptTemplate":"p"},3,{"id":"b","name":"B","promptTemplate":""}])"
            << QStringList{"a", "b"} << true;
        // Loading leaves repeated ids alone. They are reduced when settings are saved, as
        // updateStoresEveryKeyAndDedupes() shows.
        QTest::newRow("duplicates kept on load")
            << R"([{"id":"a","name":"A","promptTemplate":"p"},{"id":"a","name":"A2","promptTemplate":"q"}])"
            << QStringList{"a", "a"} << true;
        // An object with a field of the wrong type is treated more strictly than a stray number:
        // the whole list is discarded and the key removed.
        QTest::newRow("bad dialect") << R"([{"id":"a","name":1,"promptTemplate":"p"}])" << QStringList{} << false;
    }

    void customDialectsText()
    {
        QFETCH(QString, stored);
        awaitTask(m_storage->setString(N::kCustomDialects, stored));
        LogCapture logs;
        const SummarySettingsEntity s = loaded();
        QStringList ids;
        for (const auto& d : s.customDialects)
            ids << d.id();
        QTEST(ids, "ids");
        QFETCH(bool, keyKept);
        QCOMPARE(m_storage->containsKey(N::kCustomDialects), keyKept);
        // The reset message has to appear exactly when the key was removed, so a row that keeps
        // its key also fails if the message is logged.
        QCOMPARE(logs.contains(QStringLiteral("Failed to decode custom dialects, resetting. Error: ")), !keyKept);
    }

    void updateStoresEveryKeyAndDedupes()
    {
        auto notifier = holder();
        SummarySettingsEntity s;
        // Three entries with two distinct ids, so two are expected to remain after the update.
        s.customDialects = {SummaryDialect("a", "A", "p"), SummaryDialect("a", "A2", "q"), SummaryDialect("b", "B", "r")};
        s.selectedDialectId = "b";
        // An optional that holds an empty text, which is not the same as nullopt: the key is
        // written and not removed.
        s.customSummaryPrompt = QString();
        s.style = SummaryStyle::technical;
        LogCapture logs;
        awaitTask(notifier->updateSettings(s));
        // The keys are compared as an ordered list, so this fixes the sequence as well as the
        // complete set.
        QCOMPARE(m_storage->keys(), QStringList({N::kShowSummaries, N::kAutoGenerate, N::kSmartRead, N::kShowInChat, N::kAllowManual,
                                                 N::kSelectedDialectId, N::kCustomDialects, N::kCustomPrompt, N::kStyle, N::kLength}));
        QCOMPARE(notifier->state().value()->customDialects.size(), 2);
        QCOMPARE(m_storage->getString(N::kCustomPrompt), std::optional<QString>(QString()));
        // Styles are stored by position, and technical is 2.
        QCOMPARE(m_storage->getInt(N::kStyle), std::optional<qint64>(2));
        QVERIFY(logs.contains(QStringLiteral("Updated summary settings: technical, auto: true, dialect: b")));
        const SummarySettingsEntity back = loaded();
        QCOMPARE(back.customSummaryPrompt, std::nullopt);  // the empty text reads as none
        QCOMPARE(back.selectedDialectId, QStringLiteral("b"));
        // The notifier's own state and a fresh load agree on the reduced list, so the duplicate
        // was dropped from both.
        QCOMPARE(back.customDialects, notifier->state().value()->customDialects);
    }

    void dialectOperations()
    {
        auto notifier = holder();
        // A name of spaces is empty once trimmed and is refused before anything is written, which
        // the missing key confirms.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, awaitTask(notifier->addCustomDialect("  ", "p")));
        QVERIFY(!m_storage->containsKey(N::kCustomDialects));

        // Name, template and description are trimmed before they are stored. The fourth argument
        // is the script hint, left out here.
        awaitTask(notifier->addCustomDialect(" Pirate ", " Arr ", QString(" sea "), std::nullopt, QString("ships")));
        const SummaryDialect added = notifier->state().value()->customDialects.value(0);
        QCOMPARE(added.name(), QStringLiteral("Pirate"));
        QCOMPARE(added.promptTemplate(), QStringLiteral("Arr"));
        QCOMPARE(added.description(), std::optional<QString>("sea"));
        QCOMPARE(added.scriptHint(), std::nullopt);
        // A UUID written without braces has 36 characters. The caller supplies no id, so the later
        // steps use this generated one.
        QCOMPARE(added.id().size(), 36);
        QCOMPARE(QUuid(added.id()).version(), QUuid::Random);
        QCOMPARE(notifier->state().value()->selectedDialectId, QStringLiteral("english_us"));  // not selected

        LogCapture logs;
        // Unknown ids are logged and do not throw, unlike the blank name above. The update that
        // follows behaves the same way.
        awaitTask(notifier->selectDialect("nowhere"));
        QVERIFY(logs.contains(QStringLiteral("Attempted to select unknown dialect: nowhere")));
        awaitTask(notifier->updateCustomDialect(SummaryDialect("nowhere", "X", "Y")));
        QVERIFY(logs.contains(QStringLiteral("Attempted to update unknown custom dialect: nowhere")));

        // Selected before the deletion further down, so that removing the dialect also has to
        // reset the selection.
        awaitTask(notifier->selectDialect(added.id()));
        // Passes an untrimmed name and claims to be built in. The name is kept as given, unlike in
        // addCustomDialect(), while the flag is forced back to false.
        awaitTask(notifier->updateCustomDialect(SummaryDialect(added.id(), " New ", "T", true)));
        const SummaryDialect updated = notifier->state().value()->customDialects.value(0);
        QCOMPARE(updated.name(), QStringLiteral(" New "));
        QVERIFY(!updated.isBuiltIn());

        awaitTask(notifier->deleteCustomDialect(added.id()));
        QVERIFY(notifier->state().value()->customDialects.isEmpty());
        QCOMPARE(notifier->state().value()->selectedDialectId, QStringLiteral("english_us"));

        // Deleting a built-in id removes nothing but resets a selection of it.
        awaitTask(notifier->selectDialect("french_fr"));
        awaitTask(notifier->deleteCustomDialect("french_fr"));
        QCOMPARE(notifier->state().value()->selectedDialectId, QStringLiteral("english_us"));
    }

    void resetAndReload()
    {
        auto notifier = holder();
        awaitTask(notifier->addCustomDialect("A", "p"));
        // Starts from the current state so that the added dialect survives the update and the
        // reset has both a dialect and a prompt to clear.
        SummarySettingsEntity s = *notifier->state().value();
        s.customSummaryPrompt = QString("mine");
        awaitTask(notifier->updateSettings(s));
        LogCapture logs;
        awaitTask(notifier->resetToDefaults());
        // The two are cleared differently: the prompt's key is removed, while the dialect list
        // stays in the store as an empty list.
        QVERIFY(!m_storage->containsKey(N::kCustomPrompt));
        QCOMPARE(m_storage->getString(N::kCustomDialects), std::optional<QString>("[]"));
        QVERIFY(logs.contains(QStringLiteral("Reset summary settings to defaults")));

        // Retry: a change made elsewhere shows after reload().
        awaitTask(m_storage->setInt(N::kLength, 2));
        // The length was written directly to the store, and it is reload() that brings it into the
        // notifier, where 2 reads as long.
        awaitTask(notifier->reload());
        QCOMPARE(notifier->state().value()->length, SummaryLength::longLength);
    }

    void failedWriteBecomesTheEntrysError()
    {
        auto notifier = holder();
        // The store's folder turns into a file: every write fails from now on.
        QTemporaryDir dir;
        // This store gets a folder of its own, so it can be replaced by a file without disturbing
        // the one used by m_storage.
        const QString folder = dir.filePath("sub");
        QVERIFY(QDir().mkpath(folder));
        StorageService broken(folder + "/prefs.json");
        awaitTask(broken.init());
        N brokenNotifier(broken, serviceLocator().get<LoggerService>());
        // Both the store and the notifier finish loading while the folder exists, so the failure
        // below comes from the write.
        awaitTask(brokenNotifier.future());
        QVERIFY(QDir(folder).removeRecursively());
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        LogCapture logs;
        // The failed write does not throw here. It is recorded in the state and logged.
        awaitTask(brokenNotifier.updateSettings(SummarySettingsEntity{}));
        QVERIFY(brokenNotifier.state().hasError());
        // The error does not displace the settings: the state carries both, so a value can still
        // be shown.
        QVERIFY(brokenNotifier.state().hasValue());
        QVERIFY(logs.contains(QStringLiteral("Failed to save summary settings: ")));
        // With the state in error, selectDialect() throws to its caller, where updateSettings()
        // simply returned.
        QVERIFY_THROWS_EXCEPTION(std::exception, awaitTask(brokenNotifier.selectDialect("french_fr")));
    }
};

QTEST_GUILESS_MAIN(TestSummarySettingsNotifier)
#include "test_summary_settings_notifier.moc"

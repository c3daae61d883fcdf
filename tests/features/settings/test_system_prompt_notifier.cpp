// The system prompt holder over a real preferences file and the shipped asset.
#include "core/services/service_locator.h"
#include "features/settings/presentation/system_prompt_notifier.h"

#include "await_task.h"
#include "core/logging/logger_service.h"
#include "core/services/settings_service.h"
#include "core/services/storage_service.h"
#include "features/chat/data/repositories/chat_repository_impl.h"
#include "log_capture.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace zarn;
using namespace zarn::test;

// Checks which system prompt is in force, how it is stored, and how failures are reported. Each
// test builds a holder over a fresh settings service and preferences file; the holder loads in its
// constructor, so logs and overrides must be in place before it is made. Changes go in two ways:
// save() and reset() report through the finished or refused signals, while updatePrompt() and
// toggleCustomPrompt() are awaited directly. Two facts stay separate throughout: whether the
// switch is on, and whether a stored prompt is what is shown.
class TestSystemPromptNotifier : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<StorageService> m_storage;
    // Initialised over m_storage and declared after it, so it is destroyed first.
    std::unique_ptr<SettingsService> m_settings;

    // Returns a holder that has finished loading. If it has not, qFatal ends the whole run, since
    // the tests that follow rely on a synchronous load.
    std::unique_ptr<SystemPromptNotifier> holder()
    {
        auto notifier = std::make_unique<SystemPromptNotifier>(*m_settings, serviceLocator().get<LoggerService>());
        // The load reads a file and the store: it has ended when the constructor returns.
        if (notifier->loading())
            qFatal("the system prompt did not load at once");
        return notifier;
    }

private Q_SLOTS:
    void initTestCase() { serviceLocator().get<LoggerService>().setConsoleEnabled(false); }

    // The order matters: the store has to be loaded before the settings service is initialised
    // over it.
    void init()
    {
        QFile::remove(m_dir.filePath("prefs.json"));
        m_storage = std::make_unique<StorageService>(m_dir.filePath("prefs.json"));
        awaitTask(m_storage->init());
        m_settings = std::make_unique<SettingsService>();
        awaitTask(m_settings->init(*m_storage));
        // Clears the override that the missing asset test sets, so that it cannot leak into
        // another test if that one stops halfway.
        SystemPromptNotifier::setDefaultAssetOverride({});
    }

    void defaultIsThePromptTheChatSends()
    {
        // Created before the holder, because the line it looks for is logged during construction.
        LogCapture logs;
        auto notifier = holder();
        QCOMPARE(notifier->content(), ChatRepositoryImpl::defaultSystemPrompt());
        QVERIFY(!notifier->isCustom() && !notifier->isActive());
        QVERIFY(!notifier->state().value()->lastModified);
        QVERIFY(logs.contains(QStringLiteral("System prompt loaded: Default, Active: false, Length: %1 chars")
                                  .arg(notifier->content().size())));
    }

    // save() trims before storing: the padded input becomes "be brief", which is 8 characters and
    // 2 words.
    void paddedTwoWordPromptIsStoredTrimmedByThePage()
    {
        auto notifier = holder();
        QSignalSpy finished(notifier.get(), &SystemPromptNotifier::finished);
        notifier->save(QStringLiteral("  \n be brief \t "));
        // The outcome arrives as a signal, so the event loop runs until it comes. Its arguments
        // are the name of the action and whether it succeeded.
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished[0][0].toString(), QStringLiteral("save"));
        QVERIFY(finished[0][1].toBool());
        QCOMPARE(m_settings->customSystemPrompt(), QStringLiteral("be brief"));
        QVERIFY(notifier->isCustom() && notifier->isActive());
        QCOMPARE(notifier->wordCount(), 2);
        QCOMPARE(notifier->characterCount(), 8);
        QVERIFY(notifier->state().value()->lastModified);
    }

    // Blank text is stopped at two levels: save() emits refused, already before it returns, and
    // updatePrompt() gives false and sets the error text.
    void blankPromptIsRefused()
    {
        auto notifier = holder();
        QSignalSpy refused(notifier.get(), &SystemPromptNotifier::refused);
        notifier->save(QStringLiteral(" \n  "));
        QCOMPARE(refused.size(), 1);
        QVERIFY(!m_settings->customSystemPrompt());
        // The holder itself refuses it too, as its error.
        QVERIFY(!awaitTask(notifier->updatePrompt(QStringLiteral("   "))));
        QCOMPARE(notifier->errorText(), QStringLiteral("System prompt cannot be empty"));
    }

    // Unlike save(), updatePrompt() does not trim, so a caller that wants clean text has to trim
    // it first.
    void holderStoresTheTextAsGiven()
    {
        auto notifier = holder();
        QVERIFY(awaitTask(notifier->updatePrompt(QStringLiteral("  spaced  "))));
        QCOMPARE(notifier->content(), QStringLiteral("  spaced  "));
    }

    void switchRules()
    {
        auto notifier = holder();
        // On without a stored prompt: still the default text.
        QVERIFY(awaitTask(notifier->toggleCustomPrompt(true)));
        // isActive() follows the switch alone; isCustom() also needs a stored prompt.
        QVERIFY(notifier->isActive() && !notifier->isCustom());
        QCOMPARE(notifier->content(), ChatRepositoryImpl::defaultSystemPrompt());
        awaitTask(notifier->updatePrompt(QStringLiteral("mine")));
        // Off keeps the stored prompt; on brings it back.
        awaitTask(notifier->toggleCustomPrompt(false));
        QCOMPARE(notifier->content(), ChatRepositoryImpl::defaultSystemPrompt());
        awaitTask(notifier->toggleCustomPrompt(true));
        QCOMPARE(notifier->content(), QStringLiteral("mine"));
        // Reset removes it: switching on afterwards shows the default.
        QSignalSpy finished(notifier.get(), &SystemPromptNotifier::finished);
        notifier->reset();
        // The reset has to end before the switch is turned on again, or the two changes could mix.
        QTRY_COMPARE(finished.size(), 1);
        QVERIFY(finished[0][1].toBool());
        QVERIFY(!notifier->isActive());
        awaitTask(notifier->toggleCustomPrompt(true));
        QCOMPARE(notifier->content(), ChatRepositoryImpl::defaultSystemPrompt());
    }

    // The count is the number of pieces between runs of whitespace, with empty pieces at the ends
    // included. So "a b\n" gives "a", "b" and an empty piece, 3 in all, and an empty text is one
    // empty piece.
    void wordCount_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<int>("words");
        QTest::newRow("one and two blanks") << "a b  c" << 3;
        QTest::newRow("empty") << "" << 1;
        QTest::newRow("trailing line break") << "a b\n" << 3;
        QTest::newRow("leading blank") << " a" << 2;
    }
    void wordCount()
    {
        QFETCH(QString, content);
        QFETCH(int, words);
        SystemPromptEntity entity;
        entity.content = content;
        QCOMPARE(entity.wordCount(), words);
    }

    // A missing default asset leaves the holder in an error state that names the file, and retry()
    // loads again with the override that is then in force.
    void missingAssetIsTheError()
    {
        SystemPromptNotifier::setDefaultAssetOverride(m_dir.filePath("missing.md"));
        LogCapture logs;
        auto notifier = holder();
        QVERIFY(notifier->hasError());
        QVERIFY(notifier->errorText().contains("missing.md"));
        QVERIFY(logs.contains("Failed to load system prompt"));
        // Retry once the asset is back.
        SystemPromptNotifier::setDefaultAssetOverride({});
        notifier->retry();
        QTRY_VERIFY(notifier->hasValue() && !notifier->hasError());
    }

    void failedSaveReportsNoSuccess()
    {
        auto notifier = holder();
        // The store's folder turns into a file: every write fails from now on.
        const QString folder = m_dir.filePath("sub");
        QVERIFY(QDir().mkpath(folder));
        // Loads while the folder still exists, so only the later writes fail. The store, settings
        // and holder are local, and the test's shared ones stay intact.
        StorageService broken(folder + "/prefs.json");
        awaitTask(broken.init());
        SettingsService settings;
        awaitTask(settings.init(broken));
        SystemPromptNotifier brokenHolder(settings, serviceLocator().get<LoggerService>());
        QTRY_VERIFY(brokenHolder.hasValue());
        QVERIFY(QDir(folder).removeRecursively());
        // A file with the folder's name keeps the folder from being created again, so writing
        // below it cannot succeed.
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QSignalSpy finished(&brokenHolder, &SystemPromptNotifier::finished);
        brokenHolder.save(QStringLiteral("new prompt"));
        QTRY_COMPARE(finished.size(), 1);
        QVERIFY(!finished[0][1].toBool());
        QVERIFY(brokenHolder.hasError());
        // A failed reset reports itself the same way, as the second signal in the spy.
        brokenHolder.reset();
        QTRY_COMPARE(finished.size(), 2);
        QVERIFY(!finished[1][1].toBool());
        QFile::remove(folder);
    }
};

QTEST_GUILESS_MAIN(TestSystemPromptNotifier)
#include "test_system_prompt_notifier.moc"

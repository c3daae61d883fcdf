// The send-key choice over a real preferences file, read back by a fresh holder as after a restart.
#include "core/services/service_locator.h"
#include "features/chat/presentation/send_key_mode_notifier.h"

#include "await_task.h"
#include "core/logging/logger_service.h"
#include "core/services/storage_service.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace zarn;
using namespace zarn::test;

// Drives the send-key holder against a preferences file in a temporary folder and checks both the
// mode in memory and the text stored under send_key_mode. init() empties the folder before each
// test function and data row. restart() replaces the shared store with a new one over the same
// path and builds a holder from it, so what that holder reports comes from the file or from its
// default. Once restart() has run again, no test calls into an earlier holder.
class TestSendKeyModeNotifier : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<StorageService> m_storage;

    QString prefsPath() const { return m_dir.filePath(QStringLiteral("prefs/preferences.json")); }

    // A new store and holder over the same file: what the next start of the application sees.
    std::unique_ptr<SendKeyModeNotifier> restart()
    {
        // The assignment destroys the previous store as soon as the new one exists.
        m_storage = std::make_unique<StorageService>(prefsPath());
        // Loading has to finish before the holder is built, because the tests read state() right
        // after restart() without waiting for anything else.
        awaitTask(m_storage->init());
        return std::make_unique<SendKeyModeNotifier>(*m_storage);
    }

private Q_SLOTS:
    void initTestCase() { serviceLocator().get<LoggerService>().setConsoleEnabled(false); }

    void init()
    {
        // Removing the whole folder keeps a choice stored by one data row from reaching the next.
        // On the first run the folder is absent, which removeRecursively() accepts.
        QDir(m_dir.filePath(QStringLiteral("prefs"))).removeRecursively();
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("prefs")));
        m_storage = std::make_unique<StorageService>(prefsPath());
        awaitTask(m_storage->init());
    }

    void nothingStoredStartsWithEnter()
    {
        auto holder = restart();
        QCOMPARE(holder->state(), SendKeyMode::EnterToSend);
        // Reads the mode again through the meta-object system, the route a QML binding takes.
        QCOMPARE(holder->property("mode").value<SendKeyMode>(), SendKeyMode::EnterToSend);
        // Falling back to the default must not write it, so the key stays absent until a mode is
        // chosen.
        QVERIFY(!m_storage->containsKey(QStringLiteral("send_key_mode")));
    }

    void choiceSurvivesRestart()
    {
        auto holder = restart();
        // Attached after construction, so the single expected signal belongs to the choice made
        // below.
        QSignalSpy changed(holder.get(), &StateNotifierBase::stateChanged);
        awaitTask(holder->setSendKeyMode(SendKeyMode::CtrlEnterToSend));
        QCOMPARE(holder->state(), SendKeyMode::CtrlEnterToSend);
        QCOMPARE(changed.size(), 1);
        // Pins the text on disk, which storedValues() expects to be readable: the type name, a dot
        // and the mode name.
        QCOMPARE(m_storage->getString(QStringLiteral("send_key_mode")), std::optional(QStringLiteral("SendKeyMode.ctrlEnterToSend")));

        auto next = restart();
        QCOMPARE(next->state(), SendKeyMode::CtrlEnterToSend);
        QVERIFY(next->isCtrlEnterToSend());
        // Going back to Enter stores a text of its own, which a third holder then reads.
        awaitTask(next->setSendKeyMode(SendKeyMode::EnterToSend));
        QCOMPARE(m_storage->getString(QStringLiteral("send_key_mode")), std::optional(QStringLiteral("SendKeyMode.enterToSend")));
        QCOMPARE(restart()->state(), SendKeyMode::EnterToSend);
    }

    void chosenFromQml()
    {
        auto holder = restart();
        // invokeMethod() returns false when no invokable method matches the name and argument
        // type, so this also checks that QML can reach chooseMode().
        QVERIFY(QMetaObject::invokeMethod(holder.get(), "chooseMode", Q_ARG(zarn::SendKeyModeHolder::Mode, SendKeyMode::CtrlEnterToSend)));
        QCOMPARE(holder->state(), SendKeyMode::CtrlEnterToSend);
        // chooseMode() gives the caller no task to await. The state has already changed, but the
        // write may finish later, so the store is polled.
        QTRY_COMPARE(m_storage->getString(QStringLiteral("send_key_mode")), std::optional(QStringLiteral("SendKeyMode.ctrlEnterToSend")));
        holder->chooseMode(static_cast<SendKeyMode>(7));  // no such mode
        // An out-of-range value leaves the earlier choice in place and does not fall back to
        // Enter.
        QCOMPARE(holder->state(), SendKeyMode::CtrlEnterToSend);
    }

    void storedValues_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<SendKeyMode>("expected");
        QTest::newRow("ctrl") << "SendKeyMode.ctrlEnterToSend" << SendKeyMode::CtrlEnterToSend;
        QTest::newRow("enter") << "SendKeyMode.enterToSend" << SendKeyMode::EnterToSend;
        // The remaining rows match neither stored form exactly and give Enter: the prefix, the
        // letter case and the mode name all count.
        QTest::newRow("name without prefix") << "ctrlEnterToSend" << SendKeyMode::EnterToSend;
        QTest::newRow("unknown mode") << "SendKeyMode.altEnterToSend" << SendKeyMode::EnterToSend;
        QTest::newRow("wrong case") << "sendkeymode.ctrlentertosend" << SendKeyMode::EnterToSend;
        QTest::newRow("empty") << "" << SendKeyMode::EnterToSend;
    }

    void storedValues()
    {
        QFETCH(QString, stored);
        QFETCH(SendKeyMode, expected);
        // Written straight to the store, since the holder's own setter takes a mode and could not
        // produce the malformed texts.
        awaitTask(m_storage->setString(QStringLiteral("send_key_mode"), stored));
        QCOMPARE(restart()->state(), expected);
    }

    void storedValueOfAnotherTypeIsIgnored()
    {
        // An integer under the key counts as no choice, so the holder starts with Enter and does
        // not fail.
        awaitTask(m_storage->setInt(QStringLiteral("send_key_mode"), 1));
        auto holder = restart();
        QCOMPARE(holder->state(), SendKeyMode::EnterToSend);
        // Choosing replaces the unreadable value.
        awaitTask(holder->setSendKeyMode(SendKeyMode::CtrlEnterToSend));
        QCOMPARE(restart()->state(), SendKeyMode::CtrlEnterToSend);
    }

    void failedStoreKeepsChoiceForThisRun()
    {
        // The holder has to load while the folder still exists, so that the later write is what
        // fails.
        auto holder = restart();
        // The folder disappears and a file takes its name: every write now fails.
        QVERIFY(QDir(m_dir.filePath(QStringLiteral("prefs"))).removeRecursively());
        QFile blocker(m_dir.filePath(QStringLiteral("prefs")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        awaitTask(holder->setSendKeyMode(SendKeyMode::CtrlEnterToSend));  // does not throw
        QCOMPARE(holder->state(), SendKeyMode::CtrlEnterToSend);
        // Frees the name again. With a plain file in its place, mkpath() in init() would fail for
        // a test run after this one.
        QVERIFY(QFile::remove(m_dir.filePath(QStringLiteral("prefs"))));
    }
};

QTEST_GUILESS_MAIN(TestSendKeyModeNotifier)
#include "test_send_key_mode_notifier.moc"

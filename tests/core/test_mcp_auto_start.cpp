// The start-up auto-start: which stored keys lead to it, and how its guarded steps report failures.
#include "core/services/secure_storage_service.h"
#include "core/startup/mcp_auto_start.h"
#include "await_task.h"
#include "fake_secret_store.h"
#include "log_capture.h"

#include <QTest>

using namespace zarn;
using zarn::test::awaitTask;
using zarn::test::FakeSecretStore;
using zarn::test::LogCapture;

// The NodeCheck column of earlyReadChecksNodeWithBothKeys_data needs the enum known to Qt's
// meta-type system.
Q_DECLARE_METATYPE(zarn::NodeCheck)

namespace {

// Steps that record their calls; a named step fails.
struct RecordedSteps {
    // Step names in the order they were called, including a step that then failed.
    QStringList calls;
    // Compared with the name passed to step(), so only "initialize" and "reload" can fail;
    // answer() and version() do not look at it. Empty means that nothing fails.
    QString failing;
    bool node = true;

    // The returned functions hold a pointer to this object, so it must outlive the task that runs
    // them. The tests keep it in a local and await the task in the same scope.
    McpAutoStartSteps steps()
    {
        McpAutoStartSteps s;
        s.initializeBundledServer = [this]() -> QCoro::Task<> { return step(QStringLiteral("initialize")); };
        s.isNodeAvailable = [this]() -> QCoro::Task<bool> { return answer(QStringLiteral("isNodeAvailable"), node); };
        s.getNodeVersion = [this]() -> QCoro::Task<std::optional<QString>> { return version(); };
        s.reloadActiveServers = [this]() -> QCoro::Task<> { return step(QStringLiteral("reload")); };
        return s;
    }
    // The name is taken by value so that the coroutine owns its copy; a reference to the caller's
    // temporary could dangle once a coroutine is suspended.
    QCoro::Task<> step(QString name)
    {
        // Recorded before the throw, which is why a failing step still shows up in the expected
        // calls.
        calls << name;
        if (name == failing)
            throw AppException(name + QStringLiteral(" went wrong"));
        // Makes the function a coroutine, so that the exception above is stored in the task and
        // reaches whoever awaits it.
        co_return;
    }
    QCoro::Task<bool> answer(QString name, bool value)
    {
        calls << name;
        co_return value;
    }
    QCoro::Task<std::optional<QString>> version()
    {
        calls << QStringLiteral("getNodeVersion");
        co_return QStringLiteral("v20.1.0");
    }
};

// Keeps the messages of these two levels in order and drops the others, so debug or error lines do
// not disturb the comparisons.
QStringList infoAndWarnings(const LogCapture& capture)
{
    QStringList seen;
    for (const LogEntry& entry : capture.entries())
        if (entry.level == LogLevel::Info || entry.level == LogLevel::Warning)
            seen << entry.message;
    return seen;
}

// The caller owns the returned service and wraps it in a unique_ptr. The contents are shared: the
// test keeps its own pointer and can still read the recorded operations after the store has moved
// into the service.
SecureStorageService* storeWith(std::shared_ptr<FakeSecretStore::Contents> contents)
{
    auto* secure = new SecureStorageService;
    secure->init(std::make_unique<FakeSecretStore>(std::move(contents)));
    return secure;
}

}  // namespace

class TestMcpAutoStart : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keysDecideTheBranch_data()
    {
        QTest::addColumn<QString>("gemini");  // "<none>": not stored
        QTest::addColumn<QString>("zarn");
        QTest::addColumn<bool>("skips");
        const QString none = QStringLiteral("<none>");
        // An empty stored key counts the same as one that is not stored; the rows try both forms
        // for each key.
        QTest::newRow("model key, empty backend key") << "gemini-key-0123456789" << "" << true;
        QTest::newRow("model key, no backend key") << "gemini-key-0123456789" << none << true;
        QTest::newRow("empty model key, backend key") << "" << "zarn-key-0123456789" << true;
        QTest::newRow("no model key, backend key") << none << "zarn-key-0123456789" << true;
        QTest::newRow("nothing stored") << none << none << true;
        // The only row that goes on to the steps: both keys are there and neither is empty.
        QTest::newRow("both keys") << "gemini-key-0123456789" << "zarn-key-0123456789" << false;
    }
    void keysDecideTheBranch()
    {
        QFETCH(QString, gemini);
        QFETCH(QString, zarn);
        QFETCH(bool, skips);
        auto contents = std::make_shared<FakeSecretStore::Contents>();
        if (gemini != QLatin1String("<none>"))
            contents->values.insert(QStringLiteral("gemini_api_key"), gemini);
        if (zarn != QLatin1String("<none>"))
            contents->values.insert(QStringLiteral("zarn_api_key"), zarn);
        std::unique_ptr<SecureStorageService> secure(storeWith(contents));
        RecordedSteps recorded;
        // Created before the run so that it sees the lines logged during it.
        LogCapture capture;
        awaitTask(autoStartMcpServers(*secure, recorded.steps()));

        // The model key is read first, then the backend key.
        QCOMPARE(contents->operations, QStringList({QStringLiteral("read gemini_api_key"), QStringLiteral("read zarn_api_key")}));
        const QStringList skipLines{QStringLiteral("⚠ API keys not configured - skipping MCP auto-initialization"),
                                    QStringLiteral("MCP servers will be initialized after onboarding")};
        // Both branches are compared as complete lists, so a skip line in the running case, or a
        // Node.js line in the skipping case, fails too.
        QCOMPARE(infoAndWarnings(capture), skips ? skipLines : QStringList{QStringLiteral("✓ Node.js detected: v20.1.0")});
        QCOMPARE(recorded.calls, skips ? QStringList()
                                       : QStringList({QStringLiteral("initialize"), QStringLiteral("isNodeAvailable"),
                                                      QStringLiteral("getNodeVersion"), QStringLiteral("reload")}));
        for (const QString& secret : {gemini, zarn})
            if (secret.size() > 6)
                QVERIFY(!capture.anyContains(secret));
    }

    void guardedSteps_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<bool>("node");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QStringList>("lines");
        // Without Node.js the version is not asked for, but the servers are still reloaded.
        QTest::newRow("no Node.js: the reload still runs")
            << QString() << false << QStringList{"initialize", "isNodeAvailable", "reload"}
            << QStringList{"ℹ Node.js not found or Web platform - using remote fallback"};
        // A failed preparation ends the sequence at once, so not even the Node.js check runs. The
        // failure shows up as one log line.
        QTest::newRow("preparation fails: no reload")
            << "initialize" << true << QStringList{"initialize"}
            << QStringList{"Could not initialize bundled MCP server: initialize went wrong"};
        // The last step fails after the Node.js line has been logged, so both lines are expected,
        // in this order.
        QTest::newRow("reload fails")
            << "reload" << true << QStringList{"initialize", "isNodeAvailable", "getNodeVersion", "reload"}
            << QStringList{"✓ Node.js detected: v20.1.0", "Failed to auto-connect bundled MCP servers: reload went wrong"};
    }
    void guardedSteps()
    {
        QFETCH(QString, failing);
        QFETCH(bool, node);
        QFETCH(QStringList, calls);
        QFETCH(QStringList, lines);
        auto contents = std::make_shared<FakeSecretStore::Contents>();
        contents->values.insert(QStringLiteral("gemini_api_key"), QStringLiteral("gemini-key-0123456789"));
        contents->values.insert(QStringLiteral("zarn_api_key"), QStringLiteral("zarn-key-0123456789"));
        std::unique_ptr<SecureStorageService> secure(storeWith(contents));
        RecordedSteps recorded;
        recorded.failing = failing;
        recorded.node = node;
        LogCapture capture;
        // Must return normally in every row: a failing step is turned into a log line and does not
        // throw out of the auto-start.
        awaitTask(autoStartMcpServers(*secure, recorded.steps()));
        QCOMPARE(recorded.calls, calls);
        QCOMPARE(infoAndWarnings(capture), lines);
    }

    // Start-up begins the auto-start's read with the secure store, while the onboarding gate reads the
    // same keys: the store is asked once for each key, and the auto-start still sees them.
    void readBegunEarlySharesTheGatesReads()
    {
        auto contents = std::make_shared<FakeSecretStore::Contents>();
        contents->values.insert(QStringLiteral("gemini_api_key"), QStringLiteral("gemini-key-0123456789"));
        contents->values.insert(QStringLiteral("zarn_api_key"), QStringLiteral("zarn-key-0123456789"));
        // Keeps the reads pending for a while, so that the gate's requests arrive while the early
        // ones are still under way.
        contents->readDelayMs = 30;
        std::unique_ptr<SecureStorageService> secure(storeWith(contents));
        RecordedSteps recorded;
        // A QCoro task starts running when it is called, so this read is already under way before
        // the gate asks for the same keys.
        QCoro::Task<StoredApiKeys> early = readApiKeys(*secure);
        QCoro::Task<std::optional<QString>> gateGemini = secure->getGeminiApiKey();
        QCoro::Task<std::optional<QString>> gateZarn = secure->getZarnApiKey();
        QCOMPARE(awaitTask(std::move(gateGemini)), std::optional<QString>(QStringLiteral("gemini-key-0123456789")));
        QCOMPARE(awaitTask(std::move(gateZarn)), std::optional<QString>(QStringLiteral("zarn-key-0123456789")));
        // This form takes the task that is already running instead of the service, so it awaits
        // the early result and starts no read of its own.
        awaitTask(autoStartMcpServers(std::move(early), recorded.steps()));
        // Each key was requested twice, by the early read and by the gate, yet the store recorded
        // just two reads.
        QCOMPARE(contents->operations, QStringList({QStringLiteral("read gemini_api_key"), QStringLiteral("read zarn_api_key")}));
        // Shows that the auto-start accepted the keys and went on to its steps. If no step ran,
        // value(0) gives an empty text and the comparison fails instead of reading past the end.
        QCOMPARE(recorded.calls.value(0), QStringLiteral("initialize"));
    }

    // With both keys the early read goes on to the Node.js check, so that its process runs before the
    // auto-start's place; with a key missing nothing is run, and a failing check still answers the keys.
    // A start that expects the keys runs the check beside the reads, whatever they answer.
    void earlyReadChecksNodeWithBothKeys_data()
    {
        QTest::addColumn<bool>("backendKey");
        QTest::addColumn<bool>("checkFails");
        QTest::addColumn<NodeCheck>("when");
        QTest::addColumn<QStringList>("operations");
        const QString gemini = QStringLiteral("read gemini_api_key");
        const QString zarn = QStringLiteral("read zarn_api_key");
        const QString node = QStringLiteral("node check");
        // The check comes last because it waits for both answers; without the backend key, as in
        // the next row, it does not start at all.
        QTest::newRow("both keys") << true << false << NodeCheck::AfterBothKeys << QStringList{gemini, zarn, node};
        QTest::newRow("no backend key") << false << false << NodeCheck::AfterBothKeys << QStringList{gemini, zarn};
        QTest::newRow("the check fails") << true << true << NodeCheck::AfterBothKeys << QStringList{gemini, zarn, node};
        // The check starts while the first read is still pending, so it is recorded before the
        // second read, which follows the first.
        QTest::newRow("beside the reads") << true << false << NodeCheck::BesideTheKeyReads << QStringList{gemini, node, zarn};
        QTest::newRow("beside the reads, no backend key")
            << false << false << NodeCheck::BesideTheKeyReads << QStringList{gemini, node, zarn};
        QTest::newRow("beside the reads, the check fails")
            << true << true << NodeCheck::BesideTheKeyReads << QStringList{gemini, node, zarn};
    }
    void earlyReadChecksNodeWithBothKeys()
    {
        QFETCH(bool, backendKey);
        QFETCH(bool, checkFails);
        QFETCH(NodeCheck, when);
        QFETCH(QStringList, operations);
        auto contents = std::make_shared<FakeSecretStore::Contents>();
        contents->values.insert(QStringLiteral("gemini_api_key"), QStringLiteral("gemini-key-0123456789"));
        if (backendKey)
            contents->values.insert(QStringLiteral("zarn_api_key"), QStringLiteral("zarn-key-0123456789"));
        // Reads that take a while, as the keyring's do, show where the check starts.
        contents->readDelayMs = 5;
        std::unique_ptr<SecureStorageService> secure(storeWith(contents));
        // Kept in a named local until the task is done: a coroutine lambda's captures live in the
        // lambda object and not in the coroutine's frame, so a temporary could leave them
        // dangling.
        const auto isNodeAvailable = [contents, checkFails]() -> QCoro::Task<bool> {
            // Goes into the same list as the store's reads, which makes the order between them
            // visible.
            contents->operations << QStringLiteral("node check");
            if (checkFails)
                throw AppException(QStringLiteral("no process"));
            co_return true;
        };
        // Also returns the keys in the rows where the check throws, so that exception must not
        // reach this call.
        const StoredApiKeys keys = awaitTask(readApiKeysCheckingNode(*secure, isNodeAvailable, when));
        QCOMPARE(contents->operations, operations);
        QCOMPARE(keys.gemini, std::optional<QString>(QStringLiteral("gemini-key-0123456789")));
        QCOMPARE(keys.zarn.has_value(), backendKey);
    }

    void failingKeyReadEndsStartUp()
    {
        auto contents = std::make_shared<FakeSecretStore::Contents>();
        // The store reports every read as failed because it is unavailable, which is different
        // from a key that is not there.
        contents->failure = SecretStoreError(SecretStoreError::Kind::Unavailable, QStringLiteral("no bus"));
        std::unique_ptr<SecureStorageService> secure(storeWith(contents));
        RecordedSteps recorded;
        LogCapture capture;
        // Unlike a failing step, a failing key read is not turned into a log line alone: the
        // exception leaves the auto-start, as the service's own type and not as the store's error.
        QVERIFY_THROWS_EXCEPTION(SecureStorageException, awaitTask(autoStartMcpServers(*secure, recorded.steps())));
        // The log names the model key, which is read first.
        QVERIFY(capture.contains(QStringLiteral("✗ Secure storage read failed for key: gemini_api_key")));
        // A read failure must not be taken for missing keys, which would end quietly with the
        // onboarding message.
        QVERIFY(!capture.contains(QStringLiteral("MCP servers will be initialized after onboarding")));
        QVERIFY(recorded.calls.isEmpty());
    }
};

// Provides an application object without a GUI, so that event-driven waits work without a display.
QTEST_GUILESS_MAIN(TestMcpAutoStart)
#include "test_mcp_auto_start.moc"

// The secure store against a real Secret Service (gnome-keyring in a private D-Bus session, started by
// support/with_keyring.sh), across two processes, and with no Secret Service at all.
#include "core/services/secure_storage_service.h"
#include "await_task.h"
#include "log_capture.h"
#include "platform/keychain_secret_store.h"

#include <QProcess>
#include <QTest>
#include <cstdio>

using namespace zarn;
using zarn::test::awaitTask;
using zarn::test::LogCapture;

namespace {

using Getter = QCoro::Task<std::optional<QString>> (SecureStorageService::*)();
using Saver = QCoro::Task<> (SecureStorageService::*)(QString);

// Entries of this run are filed under their own service name, apart from anything else in the keyring.
const QString kService = QStringLiteral("ZARN-test");
// Set to a mode, this variable turns the same executable into the second process; main looks at it
// before any test runs.
constexpr const char* kProbeVariable = "ZARN_KEYRING_PROBE";

// Each call builds a new store under the same service name, which is how both processes reach the
// same entries.
std::unique_ptr<SecretStore> keychain() { return std::make_unique<KeychainSecretStore>(kService); }

// The second process: reads what the first stored and stores an answer.
int runProbe(const QString& mode)
{
    // This service starts with nothing from the parent, so what it reads can only have come
    // through the keyring.
    SecureStorageService service;
    service.init(keychain());
    try {
        if (mode == QLatin1String("exchange")) {
            const auto key = awaitTask(service.getZarnApiKey());
            const auto accounts = awaitTask(service.getZarnAccounts());
            std::printf("%s|%lld\n", qPrintable(key.value_or(QStringLiteral("<none>"))), static_cast<long long>(accounts.size()));
            awaitTask(service.saveGeminiApiKey(QStringLiteral("gemini-key-from-the-child-process")));
            return 0;
        }
        // Every mode except "exchange" ends up here. A read that succeeds prints text without a
        // leading number, which the parent's check then rejects.
        awaitTask(service.getGeminiApiKey());
        std::printf("no error\n");
    } catch (const SecureStorageException& e) {
        // The kind goes out as its number, a bar and the message, so the parent can check both
        // from one line.
        std::printf("%d|%s\n", int(e.kind()), qPrintable(e.message()));
    }
    return 0;
}

// Starts this executable again as a probe and returns what it printed. The mode must not be empty:
// main would then run the whole test suite in the child.
QString runSelf(const QString& mode, const QProcessEnvironment& env)
{
    QProcess process;
    QProcessEnvironment childEnv = env;
    childEnv.insert(QString::fromLatin1(kProbeVariable), mode);
    process.setProcessEnvironment(childEnv);
    process.start(QCoreApplication::applicationFilePath(), {});
    // Waits at most 30 seconds. The output is trimmed afterwards because the probe ends its line
    // with a newline.
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

}  // namespace

// Qt Test keeps table cells as meta-type values, so pointers to member functions need this
// declaration before addColumn and QFETCH can use them.
Q_DECLARE_METATYPE(Getter)
Q_DECLARE_METATYPE(Saver)

class TestSecureStorageKeyring : public QObject {
    Q_OBJECT

    SecureStorageService m_service;
    // Created in initTestCase and kept for the whole run, so the last test can search the log
    // lines of all the tests before it.
    std::unique_ptr<LogCapture> m_capture;
    // Secrets the tests have stored so far; noLogLineHoldsAStoredSecret searches the log for each
    // of them. A new test that stores a secret should add it here.
    QStringList m_secrets;

private Q_SLOTS:
    // Qt Test runs this first and skips the tests if it fails. The tests then run in the order of
    // their declaration and build on each other through the keyring, so moving one can break those
    // after it.
    void initTestCase()
    {
        QVERIFY2(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"), "run through support/with_keyring.sh");
        m_capture = std::make_unique<LogCapture>();
        m_service.init(keychain());
    }

    void typedAccessorsRoundTrip_data()
    {
        QTest::addColumn<Getter>("get");
        QTest::addColumn<Saver>("save");
        QTest::newRow("gemini") << &SecureStorageService::getGeminiApiKey << &SecureStorageService::saveGeminiApiKey;
        QTest::newRow("openai") << &SecureStorageService::getOpenAiApiKey << &SecureStorageService::saveOpenAiApiKey;
        QTest::newRow("claude") << &SecureStorageService::getClaudeApiKey << &SecureStorageService::saveClaudeApiKey;
        QTest::newRow("zarn") << &SecureStorageService::getZarnApiKey << &SecureStorageService::saveZarnApiKey;
        QTest::newRow("active account") << &SecureStorageService::getActiveZarnAccountId << &SecureStorageService::saveActiveZarnAccountId;
    }
    void typedAccessorsRoundTrip()
    {
        QFETCH(Getter, get);
        QFETCH(Saver, save);
        // Each row expects its entry to be missing at first, so the keyring must not hold values
        // from an earlier run.
        QCOMPARE(awaitTask((m_service.*get)()), std::nullopt);
        // The check mark tests that text beyond ASCII survives storage. The row's tag makes the
        // values differ, as in "secret ✓ gemini 0123456789", so a mix-up between keys would show.
        const QString value = QStringLiteral("secret ✓ ") + QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(" 0123456789");
        m_secrets << value;
        awaitTask((m_service.*save)(value));
        QCOMPARE(awaitTask((m_service.*get)()), std::optional<QString>(value));
        // A second write replaces the first.
        awaitTask((m_service.*save)(value + QStringLiteral("-2")));
        QCOMPARE(awaitTask((m_service.*get)()), std::optional<QString>(value + QStringLiteral("-2")));
    }

    void mcpInputsAccountsAndDeleteAll()
    {
        awaitTask(m_service.saveMcpInput(QStringLiteral("token"), QStringLiteral("mcp-input-secret-0123456789")));
        m_secrets << QStringLiteral("mcp-input-secret-0123456789");
        QCOMPARE(awaitTask(m_service.getMcpInput(QStringLiteral("token"))), std::optional<QString>(QStringLiteral("mcp-input-secret-0123456789")));
        // The input called "token" is filed under "mcp_input_token"; the generic lookup needs that
        // full key.
        QVERIFY(awaitTask(m_service.containsKey(QStringLiteral("mcp_input_token"))));

        const QList<ZarnAccount> accounts{
            {QStringLiteral("a1"), QStringLiteral("Work"), QStringLiteral("account-key-a1-0123456789abcdef"),
             QDateTime::fromString(QStringLiteral("2025-01-02T03:04:05.678Z"), Qt::ISODateWithMs)},
            {QStringLiteral("a2"), QStringLiteral("Home"), QStringLiteral("account-key-a2-0123456789abcdef"),
             QDateTime::fromString(QStringLiteral("2025-02-03T04:05:06.789Z"), Qt::ISODateWithMs)},
        };
        m_secrets << accounts[0].apiKey << accounts[1].apiKey;
        awaitTask(m_service.saveZarnAccounts(accounts));
        QCOMPARE(awaitTask(m_service.getZarnAccounts()), accounts);

        // Only the four API keys go. The accounts and the input were stored above, while the
        // active account id is left from the last row of typedAccessorsRoundTrip.
        awaitTask(m_service.deleteAllApiKeys());
        QCOMPARE(awaitTask(m_service.getGeminiApiKey()), std::nullopt);
        QCOMPARE(awaitTask(m_service.getOpenAiApiKey()), std::nullopt);
        QCOMPARE(awaitTask(m_service.getClaudeApiKey()), std::nullopt);
        QCOMPARE(awaitTask(m_service.getZarnApiKey()), std::nullopt);
        QCOMPARE(awaitTask(m_service.getZarnAccounts()), accounts);
        QVERIFY(awaitTask(m_service.getActiveZarnAccountId()).has_value());
        QVERIFY(awaitTask(m_service.getMcpInput(QStringLiteral("token"))).has_value());

        awaitTask(m_service.deleteMcpInput(QStringLiteral("token")));
        QCOMPARE(awaitTask(m_service.getMcpInput(QStringLiteral("token"))), std::nullopt);
        // Deleting a missing entry is no error.
        awaitTask(m_service.deleteMcpInput(QStringLiteral("token")));
    }

    void secondProcessReadsWhatTheFirstWrote()
    {
        // The previous test deleted this key, so it has to be stored again for the child to find
        // it.
        awaitTask(m_service.saveZarnApiKey(QStringLiteral("backend-key-for-the-child-0123")));
        m_secrets << QStringLiteral("backend-key-for-the-child-0123");
        // The 2 after the bar counts the accounts saved by mcpInputsAccountsAndDeleteAll.
        QCOMPARE(runSelf(QStringLiteral("exchange"), QProcessEnvironment::systemEnvironment()),
                 QStringLiteral("backend-key-for-the-child-0123|2"));
        // This process last saw the Gemini key as missing, so finding the child's value shows that
        // the read went to the keyring.
        QCOMPARE(awaitTask(m_service.getGeminiApiKey()), std::optional<QString>(QStringLiteral("gemini-key-from-the-child-process")));
    }

    void unreachableStoreGivesAClearError_data()
    {
        QTest::addColumn<QString>("busAddress");  // empty: no session bus at all
        QTest::newRow("no session bus") << QString();
        QTest::newRow("bus gone") << "unix:path=/nonexistent/zarn-bus";
    }
    void unreachableStoreGivesAClearError()
    {
        QFETCH(QString, busAddress);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        // With a display, D-Bus could find or start a session bus through X11, and the store might
        // be reachable after all.
        env.remove(QStringLiteral("DISPLAY"));
        // For an empty address the variable stays unset, which differs from setting it to an empty
        // text.
        if (!busAddress.isEmpty())
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
        const QString output = runSelf(QStringLiteral("unreachable"), env);
        // The bar is part of the comparison so that a kind numbered 1 would not also match 10.
        QVERIFY2(output.startsWith(QString::number(int(SecureStorageException::Kind::Unavailable)) + QLatin1Char('|')), qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("The secure store cannot be reached: ")), qPrintable(output));
    }

    void noLogLineHoldsAStoredSecret()
    {
        // With no secrets recorded, the loop below would pass without checking anything.
        QVERIFY(!m_secrets.isEmpty());
        // Finding a line known to have been written proves that the capture was working while
        // secrets were stored.
        QVERIFY(m_capture->contains(QStringLiteral("✓ Secure storage write successful: zarn_accounts")));
        for (const QString& secret : std::as_const(m_secrets))
            QVERIFY2(!m_capture->anyContains(secret), qPrintable(secret));
    }
};

// A main of its own replaces the Qt Test macro because the probe mode has to branch off before any
// test starts.
int main(int argc, char** argv)
{
    // Needed in both modes: the probe waits for asynchronous tasks, and runSelf asks the
    // application for its own path.
    QCoreApplication app(argc, argv);
    const QString mode = qEnvironmentVariable(kProbeVariable);
    if (!mode.isEmpty())
        return runProbe(mode);
    TestSecureStorageKeyring test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_secure_storage_keyring.moc"

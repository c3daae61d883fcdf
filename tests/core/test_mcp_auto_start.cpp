// The start-up key check: which stored keys lead to the MCP auto-start and which to the skip branch.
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

class TestMcpAutoStart : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keysDecideTheBranch_data()
    {
        QTest::addColumn<QString>("gemini");  // "<none>": not stored
        QTest::addColumn<QString>("zarn");
        QTest::addColumn<bool>("skips");
        const QString none = QStringLiteral("<none>");
        QTest::newRow("model key, empty backend key") << "gemini-key-0123456789" << "" << true;
        QTest::newRow("model key, no backend key") << "gemini-key-0123456789" << none << true;
        QTest::newRow("empty model key, backend key") << "" << "zarn-key-0123456789" << true;
        QTest::newRow("no model key, backend key") << none << "zarn-key-0123456789" << true;
        QTest::newRow("nothing stored") << none << none << true;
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
        SecureStorageService secure;
        secure.init(std::make_unique<FakeSecretStore>(contents));
        LogCapture capture;
        awaitTask(autoStartMcpServers(secure));

        // The model key is read first, then the backend key.
        QCOMPARE(contents->operations, QStringList({QStringLiteral("read gemini_api_key"), QStringLiteral("read zarn_api_key")}));
        const QStringList skipLines{QStringLiteral("⚠ API keys not configured - skipping MCP auto-initialization"),
                                    QStringLiteral("MCP servers will be initialized after onboarding")};
        QStringList seen;
        for (const LogEntry& entry : capture.entries())
            if (entry.level == LogLevel::Info)
                seen << entry.message;
        QCOMPARE(seen, skips ? skipLines : QStringList());
        QCOMPARE(capture.contains(QStringLiteral("MCP auto-start: no shipped MCP servers in this build")), !skips);
        for (const QString& secret : {gemini, zarn})
            if (secret.size() > 6)
                QVERIFY(!capture.anyContains(secret));
    }

    void failingKeyReadEndsStartUp()
    {
        auto contents = std::make_shared<FakeSecretStore::Contents>();
        contents->failure = SecretStoreError(SecretStoreError::Kind::Unavailable, QStringLiteral("no bus"));
        SecureStorageService secure;
        secure.init(std::make_unique<FakeSecretStore>(contents));
        LogCapture capture;
        QVERIFY_THROWS_EXCEPTION(SecureStorageException, awaitTask(autoStartMcpServers(secure)));
        QVERIFY(capture.contains(QStringLiteral("✗ Secure storage read failed for key: gemini_api_key")));
        QVERIFY(!capture.contains(QStringLiteral("MCP servers will be initialized after onboarding")));
    }
};

QTEST_GUILESS_MAIN(TestMcpAutoStart)
#include "test_mcp_auto_start.moc"

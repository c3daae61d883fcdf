// The host program end to end: it loads the app library and either shows the root view or, when
// start-up fails, says why and exits non-zero.
#include "await_task.h"
#include "core/services/secure_storage_service.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

using zarn::SecureStorageService;
using zarn::test::awaitTask;

class TestHost : public QObject {
    Q_OBJECT

    QString host() const { return qEnvironmentVariable("ZARN_BIN_DIR") + QStringLiteral("/zarn_app"); }

    QProcessEnvironment environment(const QTemporaryDir& data) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("ZARN_DATA_DIR"), data.path());
        return env;
    }

    // Starts the host on the data folder, asking it to quit quitAfterMs after its first page frame,
    // and waits for its end.
    bool runUntilQuit(QProcess& process, const QTemporaryDir& data, const QString& quitAfterMs,
                      const QStringList& arguments = {}) const
    {
        QProcessEnvironment env = environment(data);
        env.insert(QStringLiteral("ZARN_QUIT_AFTER_FIRST_FRAME"), quitAfterMs);
        process.setProcessEnvironment(env);
        process.start(host(), arguments);
        return process.waitForFinished(30000);
    }

    // Preferences that point the remote ZARN server at a loopback port that takes connections and
    // never answers (the kernel accepts them; nobody reads).
    static void pointRemoteServerAt(const QTemporaryDir& data, const QTcpServer& silent)
    {
        QFile preferences(data.filePath(QStringLiteral("preferences.json")));
        QVERIFY(preferences.open(QIODevice::WriteOnly));
        preferences.write(QStringLiteral("{\"zarn_mcp_host\": \"http://127.0.0.1:%1\"}").arg(silent.serverPort()).toUtf8());
    }

private Q_SLOTS:
    // Onboarding without keys, the home page with both: either way the first page is drawn and the
    // quit that follows ends the process cleanly (nothing left to crash in its static destruction).
    void showsFirstPageAndQuitsCleanly_data()
    {
        QTest::addColumn<bool>("keysStored");
        QTest::newRow("no keys") << false;
        QTest::newRow("both keys stored") << true;
    }
    void showsFirstPageAndQuitsCleanly()
    {
        QFETCH(bool, keysStored);
        // The keyring of this test run (a private Secret Service), shared with the host.
        SecureStorageService store;
        store.init();
        if (keysStored) {
            awaitTask(store.saveGeminiApiKey(QStringLiteral("test-gemini-key")));
            awaitTask(store.saveZarnApiKey(QStringLiteral("test-zarn-key")));
        } else {
            awaitTask(store.deleteAllApiKeys());
        }
        QTemporaryDir data;
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        pointRemoteServerAt(data, silent);
        QProcess process;
        QVERIFY(runUntilQuit(process, data, QStringLiteral("1"), {QStringLiteral("--some-argument")}));
        const QByteArray out = process.readAllStandardOutput();
        const QByteArray err = process.readAllStandardError();
        QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0, err.constData());
        QVERIFY2(out.contains("first-frame-ms "), out.constData());
        QVERIFY(out.contains("first-page-frame-epoch-us "));
        QVERIFY(err.contains("All services initialized successfully"));
        QCOMPARE(err.contains("MCP servers will be initialized after onboarding"), !keysStored);
        if (keysStored)
            awaitTask(store.deleteAllApiKeys());
    }

    // With both keys the servers connect after the first frame; quitting with them connected (a
    // package's Node.js process among them) and the remote one still waiting ends cleanly and leaves
    // no process behind.
    void quitsWithServersConnected()
    {
        SecureStorageService store;
        store.init();
        awaitTask(store.saveGeminiApiKey(QStringLiteral("test-gemini-key")));
        awaitTask(store.saveZarnApiKey(QStringLiteral("test-zarn-key")));
        QTemporaryDir data;
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        pointRemoteServerAt(data, silent);
        // The fixture package, installed; its process writes its id where its variable says.
        const QString package = data.filePath(QStringLiteral("mcp_servers/installed/fixture-token"));
        QVERIFY(QDir().mkpath(package));
        const QString fixture = qEnvironmentVariable("ZARN_SOURCE_DIR") + QStringLiteral("/tests/mcp/data/fixture_package/");
        QVERIFY(QFile::copy(fixture + QStringLiteral("server.js"), package + QStringLiteral("/server.js")));
        QVERIFY(QFile::copy(fixture + QStringLiteral("zarn.manifest.json"), package + QStringLiteral("/zarn.manifest.json")));
        const QString pidFile = data.filePath(QStringLiteral("fixture.pid"));
        awaitTask(store.write(QStringLiteral("mcp_fixture-token_FIXTURE_PID_FILE"), pidFile));
        awaitTask(store.write(QStringLiteral("mcp_fixture-token_FIXTURE_TOKEN"), QStringLiteral("host-test-token")));

        QProcess process;
        QProcessEnvironment env = environment(data);
        env.insert(QStringLiteral("ZARN_QUIT_AFTER_FIRST_FRAME"), QStringLiteral("4000"));
        process.setProcessEnvironment(env);
        process.start(host());
        QTRY_VERIFY_WITH_TIMEOUT(process.peek(4096).contains("first-page-frame-epoch-us"), 30000);
        // The keys and the server's inputs were read, without the keyring's libraries in the
        // application: the secure store's helper made the calls.
        QFile maps(QStringLiteral("/proc/%1/maps").arg(process.processId()));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        QVERIFY(!maps.readAll().contains("libsecret"));
        QVERIFY(process.waitForFinished(30000));
        const QString err = QString::fromUtf8(process.readAllStandardError());
        QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0, qPrintable(err));
        QVERIFY(process.readAllStandardOutput().contains("first-frame-ms "));
        QVERIFY2(err.contains(QStringLiteral("✓ Connected to fixture-token")), qPrintable(err));
        QVERIFY2(err.contains(QStringLiteral("✓ Connected to zarn-thinking")), qPrintable(err));
        QVERIFY(!err.contains(QStringLiteral("✓ Connected to zarn\n")));
        QVERIFY(!err.contains(QStringLiteral("host-test-token")));

        // The next start loads the stored configuration, whose inputs the keyring answers.
        QProcess again;
        QVERIFY(runUntilQuit(again, data, QStringLiteral("1")));
        const QString againErr = QString::fromUtf8(again.readAllStandardError());
        QVERIFY2(again.exitStatus() == QProcess::NormalExit && again.exitCode() == 0, qPrintable(againErr.right(3000)));
        QVERIFY(again.readAllStandardOutput().contains("first-frame-ms "));

        QFile pid(pidFile);
        QVERIFY(pid.open(QIODevice::ReadOnly));
        const qint64 processId = pid.readAll().toLongLong();
        QVERIFY(processId > 0);
        QTRY_VERIFY_WITH_TIMEOUT(::kill(pid_t(processId), 0) != 0, 3000);

        awaitTask(store.remove(QStringLiteral("mcp_fixture-token_FIXTURE_PID_FILE")));
        awaitTask(store.remove(QStringLiteral("mcp_fixture-token_FIXTURE_TOKEN")));
        awaitTask(store.deleteAllApiKeys());
    }

    // A language stored with another type than text does not lock the user out: start-up goes on
    // with the default language and says which preference it ignored.
    void storedLanguageOfTheWrongTypeStartsWithTheDefault()
    {
        QTemporaryDir data;
        QFile preferences(data.filePath(QStringLiteral("preferences.json")));
        QVERIFY(preferences.open(QIODevice::WriteOnly));
        preferences.write(R"({"app_language": 5})");
        preferences.close();
        QProcess process;
        QVERIFY(runUntilQuit(process, data, QStringLiteral("1")));
        const QString err = QString::fromUtf8(process.readAllStandardError());
        QVERIFY2(process.exitCode() == 0, qPrintable(err));
        QVERIFY2(!err.contains(QStringLiteral("ZARN could not start: ")), qPrintable(err));
        QVERIFY2(err.contains(QStringLiteral("Preference \"app_language\" holds a integer, not a text")), qPrintable(err));
        QVERIFY(process.readAllStandardOutput().contains("first-frame-ms "));
    }

    // Secrets are kept in an encrypted store or not at all: without one, start-up says so and stops.
    void unreachableSecureStoreEndsWithAClearError()
    {
        QTemporaryDir data;
        QProcess process;
        QProcessEnvironment env = environment(data);
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/zarn-bus"));
        process.setProcessEnvironment(env);
        process.start(host());
        QVERIFY(process.waitForFinished(30000));
        const QString err = QString::fromUtf8(process.readAllStandardError());
        QVERIFY(process.exitCode() != 0);
        QVERIFY2(err.contains(QStringLiteral("ZARN could not start: The secure store cannot be reached: ")), qPrintable(err));
        QVERIFY(!err.contains(QStringLiteral("All services initialized successfully")));
    }

    void missingOrEmptyEnvironmentFileEndsWithAnError_data()
    {
        QTest::addColumn<QByteArray>("content");  // empty: the file does not exist
        QTest::addColumn<QString>("problem");
        QTest::newRow("missing") << QByteArray() << "not found";
        QTest::newRow("empty") << QByteArray("\n") << "empty";
    }
    void missingOrEmptyEnvironmentFileEndsWithAnError()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, problem);
        QTemporaryDir data;
        const QString envFile = data.filePath(QStringLiteral("custom.env"));
        if (!content.isEmpty()) {
            QFile file(envFile);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        QProcess process;
        QProcessEnvironment env = environment(data);
        env.insert(QStringLiteral("ZARN_ENV_FILE"), envFile);
        process.setProcessEnvironment(env);
        process.start(host());
        QVERIFY(process.waitForFinished(30000));
        const QString err = QString::fromUtf8(process.readAllStandardError());
        QVERIFY(process.exitCode() != 0);
        QVERIFY2(err.contains(QStringLiteral("ZARN could not start: ")), qPrintable(err));
        QVERIFY2(err.contains(problem), qPrintable(err));
    }
};

QTEST_GUILESS_MAIN(TestHost)
#include "test_host.moc"

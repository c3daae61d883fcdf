/*
 * Checks how EnvironmentService turns environment text into typed settings, and how loading fails.
 * The table-driven test feeds text straight to loadFromText and compares the accessors, so parsing
 * is covered without a file. The other tests go through init with a missing path, a blank file and
 * an embedded resource. A fresh service is built for each run, so no loaded state passes from one
 * to the next.
 */
#include "core/errors/exceptions.h"
#include "core/services/environment_service.h"

#include <QTemporaryDir>
#include <QTest>

using namespace zarn;

class TestEnvironment : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void accessors_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("analytics");
        QTest::addColumn<int>("timeout");
        QTest::addColumn<bool>("debugMode");
        QTest::addColumn<QString>("logLevel");
        QTest::addColumn<bool>("production");

        QTest::newRow("defaults") << "UNRELATED=1" << false << 30000 << true << "debug" << false;
        // DEBUG_MODE=True gives false although the default is true: a value that is present but
        // not exactly lowercase "true" turns the flag off instead of falling back to the default.
        QTest::newRow("TRUE is not true") << "ENABLE_ANALYTICS=TRUE\nDEBUG_MODE=True" << false << 30000 << false
                                          << "debug" << false;
        QTest::newRow("exact true") << "ENABLE_ANALYTICS=true\nDEBUG_MODE=1" << true << 30000 << false << "debug"
                                    << false;
        // Unlike the flags, a timeout that is not a number falls back to its default, 30000.
        QTest::newRow("abc timeout") << "MCP_SERVER_TIMEOUT=abc" << false << 30000 << true << "debug" << false;
        QTest::newRow("5000 timeout") << "MCP_SERVER_TIMEOUT=5000" << false << 5000 << true << "debug" << false;
        QTest::newRow("level kept as written") << "LOG_LEVEL=WARNING" << false << 30000 << true << "WARNING" << false;
        QTest::newRow("production") << "APP_ENV=production" << false << 30000 << true << "debug" << true;
        QTest::newRow("Production is not") << "APP_ENV=Production" << false << 30000 << true << "debug" << false;
        // Several syntax rules meet in one text: a # line is skipped, "export" is dropped, blanks
        // around = are trimmed, "# ms" is cut so that 1200 parses, both kinds of quotes are
        // removed, and the \r before the line end does not stick to "info".
        QTest::newRow("comments, quotes, export")
            << "# switches\nexport ENABLE_ANALYTICS=\"true\"\n  MCP_SERVER_TIMEOUT = 1200 # ms\nLOG_LEVEL='info'\r\n"
            << true << 1200 << true << "info" << false;
    }

    void accessors()
    {
        QFETCH(QString, text);
        EnvironmentService environment;
        environment.loadFromText(text);
        QFETCH(bool, analytics);
        QFETCH(int, timeout);
        QFETCH(bool, debugMode);
        QFETCH(QString, logLevel);
        QFETCH(bool, production);
        QCOMPARE(environment.enableAnalytics(), analytics);
        QCOMPARE(environment.mcpServerTimeout(), timeout);
        QCOMPARE(environment.debugMode(), debugMode);
        QCOMPARE(environment.logLevel(), logLevel);
        QCOMPARE(environment.isProduction(), production);
        // No row sets the address, so the default must come back whatever else the text holds.
        QCOMPARE(environment.backendApiUrl(), QStringLiteral("http://127.0.0.1:8080"));
    }

    void missingFileFails()
    {
        EnvironmentService environment;
        try {
            environment.init(QStringLiteral("/nonexistent/.env"));
            QFAIL("no error");
        } catch (const EnvironmentException& e) {
            QVERIFY(e.message().contains(QLatin1String("not found")));
            QVERIFY(e.message().contains(QLatin1String("/nonexistent/.env")));
        }
        QVERIFY(!environment.isLoaded());
        // After a failed init a setting throws when read; it does not quietly give its default.
        QVERIFY_THROWS_EXCEPTION(EnvironmentException, environment.debugMode());
    }

    void emptyFileFails()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral(".env"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file has bytes but only white space, so "empty" is judged by content, not by size.
        file.write("\n  \n");
        file.close();
        EnvironmentService environment;
        try {
            environment.init(path);
            QFAIL("no error");
        } catch (const EnvironmentException& e) {
            QVERIFY(e.message().contains(QLatin1String("empty")));
        }
    }

    void packagedAssetLoads()
    {
        EnvironmentService environment;
        environment.init(QStringLiteral(":/assets/.env"));
        // Shipped without debug logging: requests, replies and messages stay out of the log.
        QCOMPARE(environment.logLevel(), QStringLiteral("info"));
        // Debug mode is on by default, as the "defaults" row shows, so the asset must switch it
        // off itself.
        QVERIFY(!environment.debugMode());
        QCOMPARE(environment.backendApiUrl(), QStringLiteral("http://127.0.0.1:8080"));
    }
};

QTEST_GUILESS_MAIN(TestEnvironment)
#include "test_environment.moc"

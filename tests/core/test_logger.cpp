/*
 * Checks the logger from three sides: the static helpers that read level names and mask URLs,
 * headers and JSON, the level filter, and what a sink receives once masking is done. The helpers
 * are called directly and compared with literal results. The tests that look at output build their
 * own LoggerService, turn its console off, call init and then attach a LogCapture, whose lines or
 * entries they compare after the log calls.
 */
#include "core/logging/logger_service.h"
#include "core/services/service_locator.h"
#include "log_capture.h"

#include <QTest>

using namespace zarn;
using zarn::test::LogCapture;

// The level column of levelFromText_data travels through Qt's meta-type system, so the enum is
// declared to it here.
Q_DECLARE_METATYPE(zarn::LogLevel)

class TestLogger : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this once before the first test. It silences only the shared logger from the
    // locator; loggers built inside the tests are separate objects with their own console setting.
    void initTestCase() { serviceLocator().get<LoggerService>().setConsoleEnabled(false); }

    void levelFromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<LogLevel>("level");
        QTest::newRow("trace") << "trace" << LogLevel::Trace;
        QTest::newRow("WARNING") << "WARNING" << LogLevel::Warning;
        QTest::newRow("Info") << "Info" << LogLevel::Info;
        QTest::newRow("error") << "error" << LogLevel::Error;
        QTest::newRow("fatal") << "fatal" << LogLevel::Fatal;
        // A name that matches no level gives Debug instead of an error, and so does the empty text
        // below.
        QTest::newRow("verbose") << "verbose" << LogLevel::Debug;
        QTest::newRow("empty") << "" << LogLevel::Debug;
    }
    void levelFromText()
    {
        QFETCH(QString, text);
        QFETCH(LogLevel, level);
        QCOMPARE(LoggerService::levelFromText(text), level);
    }

    void secondInitFails()
    {
        LoggerService logger;
        logger.init(LogLevel::Info);
        // The refused second call must also leave the state alone: the level is still Info
        // afterwards, not Debug.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, logger.init(LogLevel::Debug));
        QCOMPARE(logger.level(), LogLevel::Info);
    }

    void levelFilters()
    {
        LoggerService logger;
        logger.setConsoleEnabled(false);
        // With Warning as the threshold, debug and info are dropped, while warning itself and
        // error pass.
        logger.init(LogLevel::Warning);
        LogCapture capture(logger);
        logger.debug(QStringLiteral("hidden"));
        logger.info(QStringLiteral("hidden too"));
        logger.warning(QStringLiteral("shown"), QStringLiteral("why"));
        logger.error(QStringLiteral("also shown"));
        // A line joins message and detail with a line break, so "shown" and "why" become one
        // element; an entry without detail gets no trailing break.
        QCOMPARE(capture.lines(), (QStringList{QStringLiteral("shown\nwhy"), QStringLiteral("also shown")}));
    }

    void sanitizeUrl_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("masked");
        QTest::newRow("key and alt") << "https://h.example/v1?key=SECRET&alt=sse"
                                     << "https://h.example/v1?key=***&alt=sse";
        // Names match in any letter case, but the name itself is written back as it was spelled;
        // only the value changes.
        QTest::newRow("case-insensitive names") << "http://h/p?Token=a&API_KEY=b&apiKey=c&Access_Token=d"
                                                << "http://h/p?Token=***&API_KEY=***&apiKey=***&Access_Token=***";
        QTest::newRow("added names") << "http://h/p?password=p&client_secret=c&refresh_token=r&x-api-key=k&x-goog-api-key=g&secret=s"
                                     << "http://h/p?password=***&client_secret=***&refresh_token=***&x-api-key=***&x-goog-api-key=***&secret=***";
        // The untouched parameter keeps its "%20", so the rest of the query must not be decoded
        // and encoded anew. The fragment also stays in place.
        QTest::newRow("other encoding kept") << "http://h/p?q=a%20b&key=x%2Fy#frag" << "http://h/p?q=a%20b&key=***#frag";
        QTest::newRow("no query") << "http://h/p" << "http://h/p";
        QTest::newRow("unparsable") << "http://[bad/?key=1" << "http://[bad/?key=1";
        // A masked name without "=" still gets a masked value, so "key" becomes "key=***".
        QTest::newRow("flag without value") << "http://h/p?key&x=1" << "http://h/p?key=***&x=1";
    }
    void sanitizeUrl()
    {
        QFETCH(QString, url);
        QFETCH(QString, masked);
        QCOMPARE(LoggerService::sanitizeUrl(url), masked);
    }

    void sanitizeHeaders()
    {
        const HttpHeaders headers{{QStringLiteral("Content-Type"), QStringLiteral("application/json")},
                                  {QStringLiteral("X-API-KEY"), QStringLiteral("k1")},
                                  {QStringLiteral("Authorization"), QStringLiteral("Bearer t")},
                                  {QStringLiteral("x-goog-api-key"), QStringLiteral("g")},
                                  {QStringLiteral("Proxy-Authorization"), QStringLiteral("p")},
                                  {QStringLiteral("X-RapidAPI-Key"), QStringLiteral("r")}};
        const HttpHeaders masked = LoggerService::sanitizeHeaders(headers);
        QCOMPARE(masked.size(), headers.size());
        QCOMPARE(masked[0].second, QStringLiteral("application/json"));
        // Entry 0 is the one header that stays readable, so the loop starts at 1. A new harmless
        // header in the list would need its own check outside this loop.
        for (size_t i = 1; i < masked.size(); ++i) {
            QCOMPARE(masked[i].first, headers[i].first);
            QCOMPARE(masked[i].second, QStringLiteral("***"));
        }
    }

    void sanitizeDataDeepOnCopy()
    {
        // Covers an object inside an array, an array inside an array, and a sensitive name whose
        // value is itself an object.
        const Json original = Json::parse(R"({"user":"u","items":[{"inner":{"Token":"t1","n":1}},"plain",[{"password":"p"}]],"api_key":{"nested":"x"}})");
        const Json before = original;
        const Json masked = LoggerService::sanitizeData(original);
        QCOMPARE(original, before);
        // The object under "api_key" is replaced as a whole by "***" and not walked into. Siblings
        // such as "n" and "plain" keep their values, and the keys keep their order.
        const std::string expected =
            R"({"user":"u","items":[{"inner":{"Token":"***","n":1}},"plain",[{"password":"***"}]],"api_key":"***"})";
        QCOMPARE(masked.dump(), expected);
        QCOMPARE(LoggerService::sanitizeData(Json("text")), Json("text"));
        // Long texts are cut for the log, at a character's start.
        const std::string exact(LoggerService::kMaxLoggedText, 'a');
        // The limit is inclusive: a text of exactly kMaxLoggedText bytes is not cut.
        QCOMPARE(LoggerService::sanitizeData(Json(exact)), Json(exact));
        // "é" takes two bytes in UTF-8 and starts at the last byte within the limit, so a cut at
        // the limit would split it. The cut moves back before it, which leaves 2 + 500 = 502 bytes
        // to report.
        const std::string longer = std::string(LoggerService::kMaxLoggedText - 1, 'a') + "é" + std::string(500, 'b');
        const Json cut = LoggerService::sanitizeData(Json::object({{"contents", longer}}));
        QCOMPARE(fromStd(cut["contents"].get<std::string>()),
                 QString(QString(LoggerService::kMaxLoggedText - 1, u'a') + QStringLiteral("… [502 more bytes]")));
    }

    void requestResponseAndError()
    {
        LoggerService logger;
        logger.setConsoleEnabled(false);
        logger.init(LogLevel::Debug);
        LogCapture capture(logger);
        // The same call carries a secret in the URL, a header and the body; all three must be
        // masked in the one record.
        logger.logRequest(QStringLiteral("POST"), QStringLiteral("http://b/api?key=K"), Json::parse(R"({"token":"T","a":1})"),
                          {{QStringLiteral("X-API-KEY"), QStringLiteral("K")}});
        logger.logResponse(404, QStringLiteral("http://b/api"), Json());
        logger.logResponse(204, QStringLiteral("http://b/api"), Json());
        // Status 0 is logged as a warning like 404, while 204 stays at Debug.
        logger.logResponse(0, QStringLiteral("http://b/api"), Json());
        logger.logApiError(QStringLiteral("GET"), QStringLiteral("http://b/x?token=T"), QStringLiteral("boom"));

        const auto entries = capture.entries();
        QCOMPARE(entries.size(), size_t(5));
        QCOMPARE(entries[0].level, LogLevel::Debug);
        // QVERIFY leaves the test on failure, so the record is dereferenced below only when there
        // is one.
        QVERIFY(entries[0].record);
        const std::string expected =
            R"({"request":"→ POST http://b/api?key=***","headers":{"X-API-KEY":"***"},"data":{"token":"***","a":1}})";
        QCOMPARE(entries[0].record->dump(), expected);
        QCOMPARE(entries[1].level, LogLevel::Warning);
        QCOMPARE((*entries[1].record)["response"].get<std::string>(), std::string("← 404 http://b/api"));
        QCOMPARE(entries[2].level, LogLevel::Debug);
        QCOMPARE(entries[3].level, LogLevel::Warning);
        QCOMPARE((*entries[3].record)["response"].get<std::string>(), std::string("← 0 http://b/api"));
        QCOMPARE(entries[4].level, LogLevel::Error);
        QCOMPARE(entries[4].message, QStringLiteral("✗ GET http://b/x?token=***"));
        QCOMPARE(entries[4].detail, QStringLiteral("boom"));
        // A record prints as indented JSON.
        QVERIFY(entries[0].text().contains(QLatin1String("\n  \"request\"")));
    }

    void registeredSecretsNeverReachSinks()
    {
        LoggerService logger;
        logger.setConsoleEnabled(false);
        logger.init(LogLevel::Debug);
        LogCapture capture(logger);
        logger.registerSecret(QStringLiteral("AIzaSecretValue123"));
        logger.registerSecret(QStringLiteral("abc"));  // too short to be a key: ignored
        logger.info(QStringLiteral("key is AIzaSecretValue123 here, abc stays"));
        // Here the secret sits under the parameter "x", which is not a masked name, so it can only
        // be found by its registered value. The "note" and "echo" fields below test the same for
        // JSON.
        logger.error(QStringLiteral("failed"), QStringLiteral("Error transferring http://h/?x=AIzaSecretValue123"));
        logger.debug(QStringLiteral("data"), Json::parse(R"({"note":"AIzaSecretValue123"})"));
        logger.logResponse(200, QStringLiteral("http://h"), Json::parse(R"({"echo":"AIzaSecretValue123"})"));
        QVERIFY(!capture.anyContains(QStringLiteral("AIzaSecretValue123")));
        QVERIFY(capture.contains(QStringLiteral("key is *** here, abc stays")));
    }
};

QTEST_GUILESS_MAIN(TestLogger)
#include "test_logger.moc"

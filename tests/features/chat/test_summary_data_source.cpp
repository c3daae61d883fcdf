// Summary requests against the strict fake model server, through the real HTTP client.
#include "core/services/service_locator.h"
#include "features/chat/data/datasources/gemini_api.h"
#include "features/chat/data/datasources/summary_data_source.h"

#include "await_task.h"
#include "core/errors/exceptions.h"
#include "core/logging/logger_service.h"
#include "core/services/http_service.h"
#include "fake_gemini_server.h"
#include "model_api_fixture.h"
#include "log_capture.h"

#include <QTest>

using namespace zarn;
using namespace zarn::test;

namespace {

// Sends summary requests through an HTTP client to a fake model server and checks what arrives
// there and what comes back. A test first queues a reply with enqueue(), then awaits
// generateSummary(), and finally compares the returned text or exception, the recorded request and
// the captured log. init() builds a new fixture and data source for each data row, so queued
// replies and recorded requests do not carry over. cleanup() checks the fixture with verifyClean()
// before taking both apart.
const QString kKey = QStringLiteral("gm-summary-key-789");
const QString kBackendKey = QStringLiteral("backend-secret-456");

}  // namespace

class TestSummaryDataSource : public QObject {
    Q_OBJECT

    std::unique_ptr<ModelApiFixture> m_api;
    // Built from the client and key reader of m_api and therefore released before it. The
    // declaration order gives the same sequence when the members are destroyed implicitly.
    std::unique_ptr<SummaryDataSource> m_summary;

private Q_SLOTS:
    void initTestCase() { serviceLocator().get<LoggerService>().setConsoleEnabled(false); }

    void init()
    {
        m_api = std::make_unique<ModelApiFixture>(kKey, kBackendKey);
        // The fake has to be running before a test asks for a summary, so a failed start ends the
        // test here.
        QVERIFY(m_api->start());
        m_summary = std::make_unique<SummaryDataSource>(*m_api->http, m_api->keyReader(), serviceLocator().get<LoggerService>());
    }

    void cleanup()
    {
        // Has to run while the fixture still exists, so it comes before both resets.
        m_api->verifyClean();
        m_summary.reset();
        m_api.reset();
    }

    void requestBody_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("dialect");
        // Temperature follows the style alone and the token limit the length alone. Styles 0 to 3
        // give 0.7, 0.3, 0.2 and 0.8, and lengths 0 to 2 give 1500, 2000 and 2500, so style 3 with
        // length 0 expects 0.8 and 1500.
        QTest::addColumn<double>("temperature");
        QTest::addColumn<int>("tokens");
        // Holds the first line of the prompt without its line break, which requestBody() adds
        // before comparing.
        QTest::addColumn<QString>("promptHead");
        QTest::addColumn<QString>("styleWords");
        QTest::newRow("defaults") << 0 << 1 << "english_us" << 0.7 << 2000 << "Respond in American English using US spelling."
                                  << "conversational and friendly";
        QTest::newRow("casual short") << 3 << 0 << "moroccan_darija" << 0.8 << 1500
                                      << "Respond in Moroccan Darija (الدارجة المغربية)." << "casual and informal";
        QTest::newRow("technical long") << 2 << 2 << "french_fr" << 0.2 << 2500 << "Répondez en français standard."
                                        << "technical and precise";
        QTest::newRow("formal medium") << 1 << 1 << "moroccan_amazigh" << 0.3 << 2000
                                       << "Respond in Moroccan Amazigh (Tamazight ⵜⴰⵎⴰⵣⵉⵖⵜ)." << "professional and structured";
        // An id that no dialect has still produces a request, with the American English prompt.
        QTest::newRow("unknown dialect") << 0 << 0 << "nowhere" << 0.7 << 1500 << "Respond in American English using US spelling."
                                         << "conversational and friendly";
        // The expected first line comes from the registry itself, so these rows check that the
        // selected template reaches the request, not how it is worded. The result is dereferenced
        // unchecked, so the ids listed must be built in.
        for (const char* id : {"arabic_official", "english_uk", "arabic_saudi"})
            QTest::newRow(id) << 0 << 1 << id << 0.7 << 2000
                              << SummaryDialectRegistry::resolveById(QString::fromLatin1(id))->promptTemplate().split('\n').first()
                              << "conversational and friendly";
    }

    void requestBody()
    {
        QFETCH(int, style);
        QFETCH(int, length);
        QFETCH(QString, dialect);
        SummarySettingsEntity settings;
        settings.style = static_cast<SummaryStyle>(style);
        settings.length = static_cast<SummaryLength>(length);
        settings.selectedDialectId = dialect;
        // The two leading spaces and the trailing line break are there to be trimmed from the
        // returned summary.
        m_api->fake->enqueue(FakeGeminiReply::json(200, FakeGeminiServer::candidateReply(QStringLiteral("  A short summary.\n"))));
        QCOMPARE(awaitTask(m_summary->generateSummary(QStringLiteral("The reply ✓"), settings)), QStringLiteral("A short summary."));

        const Json body = m_api->fake->lastBody();
        // Comparing the serialized text also rules out extra members, such as a role, and shows
        // that the non-ASCII character arrives intact.
        QCOMPARE(body["contents"].dump(), std::string(R"([{"parts":[{"text":"The reply ✓"}]}])"));
        QFETCH(double, temperature);
        QFETCH(int, tokens);
        Json config = Json::object();
        config["temperature"] = temperature;
        config["maxOutputTokens"] = tokens;
        // The object is compared as a whole, so an additional generation setting would fail as
        // surely as a wrong number.
        QCOMPARE(body["generationConfig"], config);
        const QString prompt = QString::fromStdString(body["systemInstruction"]["parts"][0]["text"].get<std::string>());
        QCOMPARE(prompt, settings.getEffectivePrompt());
        QFETCH(QString, promptHead);
        QFETCH(QString, styleWords);
        // The comparison above uses the same prompt builder as the request and would miss a
        // mistake in it. The beginning and the end are therefore checked on their own.
        QVERIFY(prompt.startsWith(promptHead + '\n'));
        QVERIFY(prompt.endsWith("\n\nStyle: " + styleWords + "\nGoal: Be very productive, informative, and supportive.\n"));
        QCOMPARE(m_api->fake->requests().last().path(), QByteArray(FakeGeminiServer::kGeneratePath));
        // The address is logged with *** as the value of its key parameter.
        QVERIFY(m_api->logs->messages().contains(QStringLiteral("SUMMARY DATASOURCE: Requesting URL: ") + m_api->fake->baseUrl()
                                            + QLatin1String(FakeGeminiServer::kGeneratePath) + QStringLiteral("?key=***")));
    }

    void replies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("expected");  // the summary, or "!" + the failure's message
        // Just the first part is used, and its surrounding whitespace is removed: "\n Hi. \n"
        // becomes "Hi." and the second part is dropped.
        QTest::newRow("trimmed") << 200 << QByteArray(R"({"candidates":[{"content":{"parts":[{"text":"\n Hi. \n"},{"text":"ignored"}]}}]})") << "Hi.";
        // A candidate that ran out of tokens before producing parts gives an empty summary and no
        // failure. The "no content" row lacks the content object altogether and does fail.
        QTest::newRow("max tokens") << 200 << QByteArray(R"({"candidates":[{"content":{"role":"model"},"finishReason":"MAX_TOKENS"}]})") << "";
        QTest::newRow("empty text") << 200 << QByteArray(R"({"candidates":[{"content":{"parts":[{"text":""}]}}]})") << "";
        // An empty list and a missing one are reported with the same message.
        QTest::newRow("no candidates") << 200 << QByteArray(R"({"candidates":[]})") << "!No candidates in response";
        QTest::newRow("candidates missing") << 200 << QByteArray(R"({"usageMetadata":{}})") << "!No candidates in response";
        QTest::newRow("no content") << 200 << QByteArray(R"({"candidates":[{"finishReason":"SAFETY"}]})") << "!No content in candidate";
        // For these statuses the message depends on the status code, not on the server's own text:
        // "quota" does not appear in the result, and 401 works with an empty body.
        QTest::newRow("429") << 429 << QByteArray(R"({"error":{"message":"quota"}})") << "!Rate limit exceeded. Please wait a moment and try again.";
        QTest::newRow("400") << 400 << QByteArray(R"({"error":{"message":"bad"}})") << "!Invalid request. Please try with a shorter message.";
        QTest::newRow("401") << 401 << QByteArray() << "!API authentication failed. Please check your Gemini API key.";
        QTest::newRow("403") << 403 << QByteArray(R"({"error":{"message":"denied"}})") << "!API authentication failed. Please check your Gemini API key.";
    }

    void replies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QString, expected);
        m_api->fake->enqueue(FakeGeminiReply::raw(status, reply));
        try {
            // One column covers both outcomes. If a row marked with "!" returned a summary, the
            // comparison here would fail. If a plain row threw, the one in the handler would,
            // because "!" is put before the message there.
            QCOMPARE(awaitTask(m_summary->generateSummary(QStringLiteral("text"), SummarySettingsEntity{})), expected);
        } catch (const SummaryException& error) {
            QCOMPARE(QStringLiteral("!") + error.message(), expected);
            QCOMPARE(error.toString(), QStringLiteral("Exception: ") + error.message());
            QVERIFY(m_api->logs->contains(QStringLiteral("SUMMARY DATASOURCE: ❌ Error generating summary")));
        }
        // Error replies have their body logged, and the line appears even for the 401 row, whose
        // body is empty.
        if (status != 200)
            QVERIFY(m_api->logs->contains(QStringLiteral("SUMMARY DATASOURCE: Response Data: ")));
        if (QTest::currentDataTag() == QLatin1String("max tokens"))
            QVERIFY(m_api->logs->contains(QStringLiteral("SUMMARY DATASOURCE: Model hit token limit during summary generation - skipping summary")));
    }

    void otherFailuresPassAsTheClientReportsThem()
    {
        // Status 500 has no friendly message of its own, so the client's exception reaches the
        // caller with the response still attached.
        m_api->fake->enqueue(FakeGeminiReply::apiError(500, QStringLiteral("Internal")));
        try {
            awaitTask(m_summary->generateSummary(QStringLiteral("text"), SummarySettingsEntity{}));
            QFAIL("no failure");
        } catch (const HttpClientException& error) {
            QCOMPARE(error.response()->statusCode, 500);
        }
        // The data source is not rebuilt after the key is cleared, so this also shows that the key
        // is read when a summary is requested.
        m_api->storedKey = QString();
        try {
            awaitTask(m_summary->generateSummary(QStringLiteral("text"), SummarySettingsEntity{}));
            QFAIL("no failure");
        } catch (const SummaryException& error) {
            QCOMPARE(error.message(), QStringLiteral("Gemini API key not configured"));
        }
        // The count of one shows two things: the 500 was not retried, and the call without a key
        // failed before anything was sent.
        QCOMPARE(m_api->fake->requests().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestSummaryDataSource)
#include "test_summary_data_source.moc"

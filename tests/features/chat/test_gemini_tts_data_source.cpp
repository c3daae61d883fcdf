// The live speech client against a loopback WebSocket fake scripted as the real service, and the
// Smart Read request against the strict fake model server.
#include "core/services/service_locator.h"
#include "features/chat/data/datasources/gemini_api.h"
#include "features/chat/data/datasources/gemini_tts_data_source.h"

#include "await_task.h"
#include "core/errors/exceptions.h"
#include "core/logging/logger_service.h"
#include "core/services/http_service.h"
#include "fake_gemini_server.h"
#include "fake_live_speech_server.h"
#include "log_capture.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <algorithm>
#include <variant>
#include <QTest>

using namespace zarn;
using namespace zarn::test;
using Step = FakeLiveSpeechServer::Step;

// The data tables below hold whole scripts in a QList<Step> column, and Qt Test handles columns by
// their metatype. The macro specialises a Qt template, so it has to stay at global scope, outside
// the namespace that follows.
Q_DECLARE_METATYPE(QList<FakeLiveSpeechServer::Step>)

namespace {

// Both fakes expect this key and the key reader hands it out. cleanup() searches the captured log
// for the same text, so it should stay a string that cannot turn up there by chance.
const QString kKey = QStringLiteral("gm-live-key-4711");

// What the service expects, written out by hand.
const char* kSetup =
    "{\"setup\":{\"model\":\"models/gemini-2.5-flash-native-audio-preview-09-2025\",\"generationConfig\":"
    "{\"responseModalities\":[\"AUDIO\"],\"speechConfig\":{\"voiceConfig\":{\"prebuiltVoiceConfig\":"
    "{\"voiceName\":\"Zephyr\"}}}}}}";

// Only the text part goes through Json, so quotes and line breaks in the prompt are escaped as
// JSON requires. The rest is literal and is compared as text, key order included. For the prompt
// Hi the inner part is {"text":"Hi"}.
QString expectedTurn(const QString& prompt)
{
    Json text = Json::object();
    text["text"] = prompt.toStdString();
    return QStringLiteral("{\"clientContent\":{\"turns\":[{\"role\":\"user\",\"parts\":[")
        + QString::fromStdString(text.dump()) + QStringLiteral("]}],\"turnComplete\":true}}");
}

// Ends with a line break while kTail starts with one. Joined directly they leave a blank line;
// with a context, its sentence sits alone on the line between them.
const QString kHead = QStringLiteral(
    "You are Vexo, a helpful and friendly AI assistant.\nRead the following text to the user with a warm, natural, "
    "and supportive tone.\n");
const QString kTail = QStringLiteral(
    "\nYou are helping the user by reading this summary clearly and efficiently.\nRead the text exactly as written, "
    "without adding any intro or outro.\n\nText:\n");

// A different fill letter for each chunk makes a lost, doubled or swapped chunk show up in the
// joined bytes.
QByteArray pcm(char fill, int size) { return QByteArray(size, fill); }

// Text for the failure messages of QVERIFY2. std::get on the wrong alternative would throw, so a
// result that holds audio gives a fixed word instead.
QString failureOf(const std::variant<QByteArray, QString>& result)
{
    return std::holds_alternative<QString>(result) ? std::get<QString>(result) : QStringLiteral("(audio)");
}

}  // namespace

// Drives one GeminiTtsDataSource per test against two loopback fakes: m_live plays the speech
// session, m_model answers the Smart Read request. init() builds everything anew for each test and
// data row, the test scripts a fake and then makes the request, and cleanup() applies the checks
// common to all tests before taking the set-up down. The Gemini endpoint is static state outside
// the object, so it is set in init() and reset in cleanup().
class TestGeminiTtsDataSource : public QObject {
    Q_OBJECT

    FakeLiveSpeechServer* m_live = nullptr;
    FakeGeminiServer* m_model = nullptr;
    // m_tts is built from *m_http and declared after it, so member destruction takes the data
    // source down first.
    std::unique_ptr<HttpService> m_http;
    // What the key reader returns: no value means no key is stored, which is distinct from a
    // stored but empty one. missingKeyOpensNoConnection() tries both.
    std::optional<QString> m_storedKey;
    // Counts calls of the key reader, which shows whether a request got past the audio cache.
    int m_keyReads = 0;
    std::unique_ptr<GeminiTtsDataSource> m_tts;
    std::unique_ptr<LogCapture> m_logs;

    // Runs one speech request; the failure's text form when it fails.
    std::variant<QByteArray, QString> speech(const QString& text, std::optional<QString> context = {})
    {
        // Only TtsException becomes text. Any other exception leaves this helper, so a wrong
        // exception type cannot pass for an expected failure.
        try {
            return awaitTask(m_tts->generateSpeech(text, context));
        } catch (const TtsException& error) {
            return error.toString();
        }
    }

private Q_SLOTS:
    // Runs once, ahead of the first init(). Only console output is switched off; LogCapture still
    // gets the lines that the tests look for.
    void initTestCase() { serviceLocator().get<LoggerService>().setConsoleEnabled(false); }
    void init();
    void cleanup();

    // Qt Test pairs a slot with its data function by the _data suffix, so the two names must
    // change together. init() and cleanup() run around each row, not just around each function.
    void sessionDeliversAllAudioAndCloses_data();
    void sessionDeliversAllAudioAndCloses();
    void secondRequestForTheSameTextIsServedFromTheCache();
    void audioCacheForgetsTheOldestAt51();
    void sessionFailures_data();
    void sessionFailures();
    void refusedConnectionGivesTheSocketError();
    void missingKeyOpensNoConnection();
    void readingPromptWithAndWithoutContext();
    void smartReadRequestBodyAndReply();
    void smartReadFailures_data();
    void smartReadFailures();
    void smartReadRequestTimesOut();
};

#ifndef Q_MOC_RUN

void TestGeminiTtsDataSource::init()
{
    // Capturing starts before anything else is set up, so the key check in cleanup() covers the
    // lines logged during set-up too.
    m_logs = std::make_unique<LogCapture>();
    m_live = new FakeLiveSpeechServer(this);
    QVERIFY(m_live->listen());
    m_live->setApiKey(kKey);
    m_model = new FakeGeminiServer(this);
    QVERIFY(m_model->listen());
    m_model->setApiKey(kKey);
    // Speech is the default target. The Smart Read tests point the endpoint at m_model themselves
    // before they make a request.
    GeminiApi::setEndpoint(GeminiApi::Endpoint::fromUrl(m_live->baseUrl()));
    HttpClient::Dependencies dependencies;
    dependencies.readSecret = [](const QString&) -> QCoro::Task<std::optional<QString>> {
        co_return QStringLiteral("backend-secret");
    };
    // With debug logging on, whatever is logged only in that mode also falls under the search for
    // the key in cleanup().
    dependencies.debugLogging = [] { return true; };
    // A fixed answer keeps the environment of the machine out of the test; the base URL is handed
    // to init() below.
    dependencies.environmentBackendUrl = [] { return QString(); };
    m_http = std::make_unique<HttpService>();
    m_http->init(std::move(dependencies), m_model->baseUrl());
    m_storedKey = kKey;
    m_keyReads = 0;
    // The lambda looks at m_storedKey each time it is called, so a test may change the key after
    // the data source has been built.
    m_tts = std::make_unique<GeminiTtsDataSource>(
        *m_http,
        [this]() -> QCoro::Task<std::optional<QString>> {
            ++m_keyReads;
            // A copy: QCoro moves the returned value out.
            std::optional<QString> key = m_storedKey;
            co_return key;
        },
        serviceLocator().get<LoggerService>());
}

// The fakes only collect breaches of the protocol while a test runs; they become test failures
// here, so the lists must be read before the fakes are deleted. The wait for open connections
// comes before m_tts.reset(), because destroying the client could itself close a session that was
// wrongly left open.
void TestGeminiTtsDataSource::cleanup()
{
    QCOMPARE(m_live->violations(), QStringList());
    QCOMPARE(m_model->violations(), QStringList());
    // No session outlives its result.
    QTRY_COMPARE(m_live->openConnections(), 0);
    QVERIFY(!m_logs->anyContains(kKey));
    // The client goes before the servers it talks to, and before the next init() replaces the
    // HttpService it was built from.
    m_tts.reset();
    delete m_live;
    delete m_model;
    GeminiApi::resetEndpoint();
}

// Each row pairs the messages the fake sends after the turn with the bytes the caller must get,
// joined in order of arrival.
void TestGeminiTtsDataSource::sessionDeliversAllAudioAndCloses_data()
{
    QTest::addColumn<QList<Step>>("script");
    QTest::addColumn<QByteArray>("audio");

    // Three chunks of 960, 480 and 2 bytes must give 1442 bytes. The pause before the last one
    // checks that a gap in the stream is not taken for its end; only the separate turnComplete
    // message ends it.
    QTest::newRow("turnComplete alone") << QList<Step>{FakeLiveSpeechServer::binary(FakeLiveSpeechServer::audioMessage(pcm('a', 960))),
                                                       FakeLiveSpeechServer::binary(FakeLiveSpeechServer::audioMessage(pcm('b', 480))),
                                                       FakeLiveSpeechServer::delay(20),
                                                       FakeLiveSpeechServer::binary(FakeLiveSpeechServer::audioMessage(pcm('c', 2))),
                                                       FakeLiveSpeechServer::binary(FakeLiveSpeechServer::turnCompleteMessage())}
                                        << pcm('a', 960) + pcm('b', 480) + pcm('c', 2);
    // Here the flag on the second message ends the turn. Its own 50 bytes must still be added
    // before the session finishes, giving 150. The same JSON must also be understood in text
    // frames.
    QTest::newRow("turnComplete with the last audio, text frames")
        << QList<Step>{FakeLiveSpeechServer::text(FakeLiveSpeechServer::audioMessage(pcm('x', 100))),
                       FakeLiveSpeechServer::text(FakeLiveSpeechServer::audioMessage(pcm('y', 50), true))}
        << pcm('x', 100) + pcm('y', 50);
    // A broken message is dropped and the session goes on.
    QTest::newRow("bad message in between")
        << QList<Step>{FakeLiveSpeechServer::binary(FakeLiveSpeechServer::audioMessage(pcm('a', 10))),
                       Step{Step::Binary, QByteArrayLiteral("{\"serverContent\":{\"modelTurn\":{\"parts\":[{\"inlineData\":{\"data\":\"@@not base64@@\"}}]}}}"), 0},
                       Step{Step::Text, QByteArrayLiteral("not json"), 0},
                       FakeLiveSpeechServer::binary(FakeLiveSpeechServer::audioMessage(pcm('b', 10), true))}
        << pcm('a', 10) + pcm('b', 10);
}

void TestGeminiTtsDataSource::sessionDeliversAllAudioAndCloses()
{
    QFETCH(QList<Step>, script);
    QFETCH(QByteArray, audio);
    // The script has to be in place before the request, since the fake plays it during the session
    // that speech() opens.
    m_live->setScript(script);

    const auto result = speech(QStringLiteral("Hello there"));
    QVERIFY2(std::holds_alternative<QByteArray>(result), qPrintable(failureOf(result)));
    QCOMPARE(std::get<QByteArray>(result), audio);

    QCOMPARE(m_live->connectionCount(), 1);
    const QList<Json> received = m_live->sessions().first();
    // Exactly two messages may leave the client: the setup first, then the turn with the whole
    // prompt.
    QCOMPARE(received.size(), 2);
    QCOMPARE(QString::fromStdString(received[0].dump()), QString::fromLatin1(kSetup));
    QCOMPARE(QString::fromStdString(received[1].dump()), expectedTurn(kHead + kTail + QStringLiteral("Hello there")));
    // The client ends the session itself once the turn is complete.
    QTRY_COMPARE(m_live->closedByClient(), 1);

    // The key travels in the query of the URL, so the logged form must show asterisks in its
    // place.
    const QString maskedUrl = QStringLiteral("ws://127.0.0.1:%1%2?key=***").arg(m_live->port()).arg(QLatin1String(FakeLiveSpeechServer::kPath));
    QVERIFY2(m_logs->contains(QStringLiteral("TTS DATASOURCE: Connecting to WebSocket: ") + maskedUrl), qPrintable(m_logs->lines().join('\n')));
    // The row is recognised by the start of its name. Renaming it would silently drop this check.
    if (QByteArray(QTest::currentDataTag()).startsWith("bad"))
        QVERIFY(m_logs->contains(QStringLiteral("TTS DATASOURCE: Error parsing message: ")));
}

// The first call fills the cache and the second must be answered from it, though it passes a
// different context.
void TestGeminiTtsDataSource::secondRequestForTheSameTextIsServedFromTheCache()
{
    m_live->setScript({FakeLiveSpeechServer::binary(FakeLiveSpeechServer::audioMessage(pcm('z', 64), true))});
    QCOMPARE(std::get<QByteArray>(speech(QStringLiteral("Same text"))), pcm('z', 64));
    // The dialect is not part of the key.
    QCOMPARE(std::get<QByteArray>(speech(QStringLiteral("Same text"), QStringLiteral("French"))), pcm('z', 64));
    // One connection and one key read for two requests: a cache hit returns before the key is even
    // asked for.
    QCOMPARE(m_live->connectionCount(), 1);
    QCOMPARE(m_keyReads, 1);
    QVERIFY(m_logs->contains(QStringLiteral("TTS DATASOURCE: ✅ Using cached audio (64 bytes)")));
}

// The texts run from "text 0" to "text 50", 51 different cache keys for 50 places, so storing the
// last one pushes out "text 0". The script is set once and played again for each session.
void TestGeminiTtsDataSource::audioCacheForgetsTheOldestAt51()
{
    m_live->setScript({FakeLiveSpeechServer::binary(FakeLiveSpeechServer::audioMessage(pcm('q', 4), true))});
    for (int i = 0; i < 51; ++i) {
        const auto result = speech(QStringLiteral("text %1").arg(i));
        QVERIFY2(std::holds_alternative<QByteArray>(result), qPrintable(QString::number(i) + failureOf(result)));
    }
    QCOMPARE(m_tts->audioCache().size(), 50);
    QCOMPARE(m_live->connectionCount(), 51);
    QVERIFY(m_logs->contains(QStringLiteral("TTS DATASOURCE: Evicted oldest cache entry")));
    // The kept entry is tried first, because asking for "text 0" again stores a new entry in a
    // full cache and so changes what it holds.
    speech(QStringLiteral("text 50"));  // still cached
    QCOMPARE(m_live->connectionCount(), 51);
    speech(QStringLiteral("text 0"));  // evicted: a new session
    QCOMPARE(m_live->connectionCount(), 52);
}

// Covers the ways a session can end without a completed turn. An early close by the server is not
// always a failure: audio received up to then is still returned.
void TestGeminiTtsDataSource::sessionFailures_data()
{
    QTest::addColumn<QList<Step>>("script");
    QTest::addColumn<bool>("confirmSetup");
    QTest::addColumn<QString>("outcome");  // the failure's text form, or "audio:<n>" for n bytes

    // Setup is confirmed but the script is empty, so the client waits for audio that never comes.
    // The next row stalls one step earlier and must end in the same message.
    QTest::newRow("silence after the turn")
        << QList<Step>{} << true << QStringLiteral("Exception: TTS generation timed out");
    QTest::newRow("setup never confirmed") << QList<Step>{} << false << QStringLiteral("Exception: TTS generation timed out");
    Json errorObject = Json::object();
    errorObject["error"] = "Quota exceeded for live sessions";
    // Ten bytes of audio arrive before the error, yet the outcome is the failure: an error message
    // discards partial audio, unlike a plain close.
    QTest::newRow("error message")
        << QList<Step>{FakeLiveSpeechServer::binary(FakeLiveSpeechServer::audioMessage(pcm('a', 10))), FakeLiveSpeechServer::binary(errorObject)}
        << true << QStringLiteral("Exception: Server error: Quota exceeded for live sessions");
    // The error field may be an object instead of a string. It then appears in the message as
    // compact JSON.
    Json structured = Json::object();
    Json detail = Json::object();
    detail["code"] = 503;
    structured["error"] = detail;
    QTest::newRow("structured error")
        << QList<Step>{FakeLiveSpeechServer::text(structured)} << true << QStringLiteral("Exception: Server error: {\"code\":503}");
    // The chunks of 30 and 12 bytes add up to the expected 42.
    QTest::newRow("close with partial audio")
        << QList<Step>{FakeLiveSpeechServer::binary(FakeLiveSpeechServer::audioMessage(pcm('a', 30))),
                       FakeLiveSpeechServer::binary(FakeLiveSpeechServer::audioMessage(pcm('b', 12))), FakeLiveSpeechServer::close()}
        << true << QStringLiteral("audio:42");
    QTest::newRow("close without audio")
        << QList<Step>{FakeLiveSpeechServer::close()} << true << QStringLiteral("Exception: Connection closed without audio");
}

void TestGeminiTtsDataSource::sessionFailures()
{
    QFETCH(QList<Step>, script);
    QFETCH(bool, confirmSetup);
    QFETCH(QString, outcome);
    m_live->setScript(script);
    m_live->setConfirmSetup(confirmSetup);
    // Short only where the time-out is the outcome: a loaded machine must not turn a server's
    // answer into one.
    m_tts->setSessionTimeout(std::chrono::milliseconds(outcome.contains(QLatin1String("timed out")) ? 300 : 10000));

    const auto result = speech(QStringLiteral("Read me"));
    if (outcome.startsWith(QLatin1String("audio:"))) {
        QVERIFY2(std::holds_alternative<QByteArray>(result), qPrintable(failureOf(result)));
        // mid(6) skips the six characters of "audio:", so "audio:42" gives 42.
        QCOMPARE(std::get<QByteArray>(result).size(), outcome.mid(6).toInt());
        // The checks below hold for failures only; a successful result does get cached.
        return;
    }
    QVERIFY(std::holds_alternative<QString>(result));
    QCOMPARE(std::get<QString>(result), outcome);
    QVERIFY(m_logs->contains(QStringLiteral("TTS DATASOURCE: ❌ Error generating speech")));
    // Nothing is cached after a failure.
    QCOMPARE(m_tts->audioCache().size(), 0);
    // After a time-out or a server error the client must close the session itself. In the row
    // whose message contains "closed" the server has already done so.
    if (!outcome.contains(QLatin1String("closed")))
        QTRY_COMPARE(m_live->closedByClient(), 1);
}

void TestGeminiTtsDataSource::refusedConnectionGivesTheSocketError()
{
    // The port is noted before the server is deleted. It is then known to be a valid address with
    // nobody listening on it.
    const quint16 port = m_live->port();
    delete m_live;
    // An idle replacement that never listens, so that cleanup() still has an object to question
    // and delete.
    m_live = new FakeLiveSpeechServer(this);
    GeminiApi::setEndpoint(GeminiApi::Endpoint::fromUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)));
    const auto result = speech(QStringLiteral("Nobody listens"));
    QVERIFY(std::holds_alternative<QString>(result));
    const QString text = std::get<QString>(result);
    // The wording of a socket error depends on the platform, so only its form is checked: some
    // text, without the "Exception: " prefix that the client's other failures carry.
    QVERIFY2(!text.startsWith(QLatin1String("Exception: ")) && !text.isEmpty(), qPrintable(text));
    QVERIFY(m_logs->contains(QStringLiteral("TTS DATASOURCE: WebSocket error: ")));
}

void TestGeminiTtsDataSource::missingKeyOpensNoConnection()
{
    // A missing key and an empty one must be treated alike, and both must fail before a socket is
    // opened.
    for (const std::optional<QString>& key : {std::optional<QString>(), std::optional<QString>(QString())}) {
        m_storedKey = key;
        const auto result = speech(QStringLiteral("No key"));
        QCOMPARE(std::get<QString>(result), QStringLiteral("Exception: Gemini API key not configured"));
    }
    QCOMPARE(m_live->connectionCount(), 0);
}

void TestGeminiTtsDataSource::readingPromptWithAndWithoutContext()
{
    // readingPrompt() is static, so the prompt can be checked without a session. With no context
    // the sentence about the language is left out entirely.
    QCOMPARE(GeminiTtsDataSource::readingPrompt(QStringLiteral("Hi"), std::nullopt), kHead + kTail + QStringLiteral("Hi"));
    QCOMPARE(GeminiTtsDataSource::readingPrompt(QStringLiteral("Salut"), QStringLiteral("French (France)")),
             kHead + QStringLiteral("The text is in French (France).") + kTail + QStringLiteral("Salut"));
    // 60 characters: the first 50 and the length in the log.
    m_live->setScript({FakeLiveSpeechServer::binary(FakeLiveSpeechServer::audioMessage(pcm('a', 2), true))});
    // The letter changes exactly at the cut. A preview one character too long would show a b
    // before the dots, and one too short would lack an a.
    const QString text = QString(50, QLatin1Char('a')) + QString(10, QLatin1Char('b'));
    speech(text);
    QVERIFY(m_logs->contains(QStringLiteral("TTS DATASOURCE: Generating audio for \"%1...\" (60 chars)").arg(QString(50, QLatin1Char('a')))));
    // Index 1 is the turn; index 0 is the setup message.
    QVERIFY(m_live->sessions().first()[1].dump().find("The text is in") == std::string::npos);
}

// Smart Read is a plain HTTP request, not a live session, so this test checks the JSON body and
// how the reply text is returned.
void TestGeminiTtsDataSource::smartReadRequestBodyAndReply()
{
    GeminiApi::setEndpoint(GeminiApi::Endpoint::fromUrl(m_model->baseUrl()));
    // The spaces around the reply are there to show that the summary comes back trimmed.
    m_model->enqueue(FakeGeminiReply::json(200, FakeGeminiServer::candidateReply(QStringLiteral("  Short spoken summary.  "))));
    SummarySettingsEntity settings;
    settings.style = SummaryStyle::technical;
    settings.length = SummaryLength::shortLength;
    const QString summary = awaitTask(m_tts->generateSmartReadText(QStringLiteral("The long answer"), settings));
    QCOMPARE(summary, QStringLiteral("Short spoken summary."));

    QCOMPARE(m_model->requests().size(), 1);
    // The fake checks that no backend credentials went out (the client's backend key is set).
    const Json body = m_model->lastBody();
    // Prompt, temperature and token limit are taken from the settings classes, so these checks
    // prove that the values reach the right fields, not what the values are.
    QCOMPARE(QString::fromStdString(body["contents"][0]["parts"][0]["text"].get<std::string>()),
             settings.getEffectivePrompt() + QStringLiteral("\n\nOriginal message:\nThe long answer\n\nYour conversational spoken summary:"));
    QCOMPARE(body["generationConfig"]["temperature"].get<double>(), SummaryStyleInfo::temperature(SummaryStyle::technical));
    QCOMPARE(body["generationConfig"]["maxOutputTokens"].get<int>(), SummaryLengthInfo::maxOutputTokens(SummaryLength::shortLength));
    // Spelled out in full: the sentence for the technical style, then the dialect, then the advice
    // for speech. Only style and length are set above, so the English (US) part comes from the
    // default settings.
    QCOMPARE(QString::fromStdString(body["systemInstruction"]["parts"][0]["text"].get<std::string>()),
             QStringLiteral("You are a technical expert providing precise, detailed summaries. Focus on accuracy, technical "
                            "details, and use appropriate terminology.\nSummarize in English (US) using Latin script (EN-US) "
                            "(US business, tech, and pop-culture references.). Keep the dialect consistent.\n\nThis summary "
                            "will be spoken aloud. Keep sentences fluid, natural, and easy to pronounce."));
}

void TestGeminiTtsDataSource::smartReadFailures_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reply");  // JSON of a 200 reply when status is 200
    QTest::addColumn<QString>("outcome");  // the summary, or "!" + the failure's text form

    // A candidate cut off by the token limit has content but no parts. That counts as an empty
    // summary and not as an error, so the outcome has no "!". The two rows after it lack more of
    // the reply and must throw.
    QTest::newRow("max tokens") << 200 << QStringLiteral("{\"candidates\":[{\"content\":{\"role\":\"model\"},\"finishReason\":\"MAX_TOKENS\"}]}") << QString();
    QTest::newRow("no candidates") << 200 << QStringLiteral("{}") << QStringLiteral("!Exception: No candidates in response");
    QTest::newRow("no content") << 200 << QStringLiteral("{\"candidates\":[{\"finishReason\":\"SAFETY\"}]}") << QStringLiteral("!Exception: No content in candidate");
    // For HTTP errors the reply column is unused. The message is chosen by status code, and the
    // server's own text, "refused", does not appear in it.
    QTest::newRow("429") << 429 << QString() << QStringLiteral("!Exception: Rate limit exceeded. Please wait a moment and try again.");
    QTest::newRow("400") << 400 << QString() << QStringLiteral("!Exception: Invalid request. Please try with a shorter message.");
    QTest::newRow("403") << 403 << QString() << QStringLiteral("!Exception: API authentication failed. Please check your Gemini API key.");
}

void TestGeminiTtsDataSource::smartReadFailures()
{
    QFETCH(int, status);
    QFETCH(QString, reply);
    QFETCH(QString, outcome);
    GeminiApi::setEndpoint(GeminiApi::Endpoint::fromUrl(m_model->baseUrl()));
    if (status == 200)
        m_model->enqueue(FakeGeminiReply::json(200, Json::parse(reply.toStdString())));
    else
        m_model->enqueue(FakeGeminiReply::apiError(status, QStringLiteral("refused")));
    QString result;
    try {
        result = awaitTask(m_tts->generateSmartReadText(QStringLiteral("Message"), SummarySettingsEntity{}));
    } catch (const TtsException& error) {
        // The "!" keeps a thrown failure apart from a summary that happens to contain the same
        // words.
        result = QStringLiteral("!") + error.toString();
    }
    QCOMPARE(result, outcome);
}

void TestGeminiTtsDataSource::smartReadRequestTimesOut()
{
    GeminiApi::setEndpoint(GeminiApi::Endpoint::fromUrl(m_model->baseUrl()));
    // The fake takes the request and never answers, so only the client's own time-out can end the
    // wait.
    m_model->enqueue(FakeGeminiReply::silence());
    m_tts->setSmartReadTimeouts(HttpTimeouts::all(std::chrono::milliseconds(300)));
    QElapsedTimer timer;
    timer.start();
    // A time-out reaches the caller as HttpClientException, while the error replies in
    // smartReadFailures() arrive as TtsException. Callers have to handle both.
    QVERIFY_THROWS_EXCEPTION(HttpClientException, awaitTask(m_tts->generateSmartReadText(QStringLiteral("Hang"), SummarySettingsEntity{}), 10000));
    // The limit set above is 300 ms. The wide margin allows for a slow machine and still shows
    // that the shortened time-out was the one applied.
    QVERIFY(timer.elapsed() < 5000);
    QVERIFY(m_logs->contains(QStringLiteral("TTS DATASOURCE: ❌ Error generating Smart Read summary")));
    // The abandoned request lets go of its connection: nothing is left waiting on the silent server.
    QTRY_COMPARE(m_model->openConnections(), 0);
}

#endif

// Supplies main() with an application object, which the sockets and timers need for their events.
// The .moc include after it is required because a class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(TestGeminiTtsDataSource)
#include "test_gemini_tts_data_source.moc"

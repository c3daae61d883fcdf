// The model client against the strict fake model server, through the real HTTP client.
#include "core/services/service_locator.h"
#include "features/chat/data/datasources/gemini_api.h"
#include "features/chat/data/datasources/gemini_data_source.h"
#include "features/chat/data/datasources/gemini_request_builder.h"

#include "await_task.h"
#include "core/errors/exceptions.h"
#include "core/logging/logger_service.h"
#include "core/services/http_service.h"
#include "fake_gemini_server.h"
#include "model_api_fixture.h"
#include "log_capture.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace zarn;
using namespace zarn::test;

namespace {

const QString kKey = QStringLiteral("gm-secret-key-123");
const QString kBackendKey = QStringLiteral("backend-secret-456");

Json fixture(const char* name)
{
    QFile file(qEnvironmentVariable("ZARN_SOURCE_DIR") + QStringLiteral("/tests/features/chat/data/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return Json::parse(file.readAll().toStdString());
}

struct Collected {
    QList<StreamChunkEntity> chunks;
    std::optional<QString> error;
};

QCoro::Task<Collected> collect(std::shared_ptr<GeminiChatStream> stream)
{
    Collected out;
    try {
        while (auto chunk = co_await stream->next())
            out.chunks << *chunk;
    } catch (const AIException& error) {
        out.error = error.message();
    }
    co_return out;
}

MessageEntity message(MessageRole role, const QString& content, QList<ToolCallEntity> calls = {})
{
    return MessageEntity(QStringLiteral("id-") + content, content, role, QDateTime::currentDateTime(), {}, false, calls);
}

ToolCallEntity call(const QString& name, const char* args = "{}", std::optional<QString> result = {})
{
    return ToolCallEntity(QStringLiteral("c-") + name, name, Json::parse(args), result);
}

}  // namespace

class TestGeminiDataSource : public QObject {
    Q_OBJECT

    std::unique_ptr<ModelApiFixture> m_api;
    std::unique_ptr<GeminiDataSource> m_gemini;

    std::shared_ptr<GeminiChatStream> hello() { return m_gemini->sendMessageStream({}, QStringLiteral("Hi"), QString()); }

private Q_SLOTS:
    void initTestCase() { serviceLocator().get<LoggerService>().setConsoleEnabled(false); }

    void init()
    {
        m_api = std::make_unique<ModelApiFixture>(kKey, kBackendKey);
        QVERIFY(m_api->start());
        m_gemini = std::make_unique<GeminiDataSource>(*m_api->http, m_api->keyReader(), serviceLocator().get<LoggerService>());
    }

    void cleanup()
    {
        m_api->verifyClean();
        m_gemini.reset();
        m_api.reset();
    }

    void goldenRequestAndStreamedChunks()
    {
        m_api->fake->enqueue(FakeGeminiReply::events({FakeGeminiServer::textPayload(QStringLiteral("Sure"))}, true));
        const QList<MessageEntity> history{
            message(MessageRole::user, QStringLiteral("List my files")),
            message(MessageRole::assistant, QStringLiteral("Calling tools..."),
                    {call(QStringLiteral("list_dir"), R"({"path":"/home"})"), call(QStringLiteral("disk_usage"))}),
            message(MessageRole::tool, QStringLiteral("Function results: list_dir, disk_usage"),
                    {call(QStringLiteral("list_dir"), "{}", QStringLiteral(R"({"files":["a","b"]})")),
                     call(QStringLiteral("disk_usage"), "{}", QStringLiteral("42"))}),
            message(MessageRole::assistant, QStringLiteral("You have two files.")),
            message(MessageRole::summary, QStringLiteral("A summary")),
        };
        QList<Json> tools;
        for (const Json& tool : fixture("tools_130.json"))
            tools << tool;
        const Collected got = awaitTask(collect(m_gemini->sendMessageStream(history, QStringLiteral("Thanks ✓"),
                                                                            QStringLiteral("You are ZARN."), tools)));
        QCOMPARE(got.error, std::nullopt);
        QCOMPARE(got.chunks, QList<StreamChunkEntity>{StreamChunkEntity::text(QStringLiteral("Sure"))});
        QCOMPARE(QString::fromStdString(m_api->fake->lastBody().dump()),
                 QString::fromStdString(fixture("golden_stream_request.json").dump()));
        const TestHttpRequest& request = m_api->fake->requests().last();
        QCOMPARE(request.path(), QByteArray(FakeGeminiServer::kStreamPath));
        QVERIFY(!request.hasHeader("X-Skip-Auth"));
    }

    void eventSplitAcrossThreeWrites()
    {
        QByteArray event = FakeGeminiServer::sseEvent(FakeGeminiServer::textPayload(QStringLiteral("naïve ✓")));
        event.replace("\n\n", "\r\n\r\n");
        m_api->fake->enqueue(FakeGeminiReply::split(event, {int(event.indexOf("\xc3\xaf")) + 1, int(event.size()) - 3}));
        const Collected got = awaitTask(collect(hello()));
        QCOMPARE(got.error, std::nullopt);
        QCOMPARE(got.chunks, QList<StreamChunkEntity>{StreamChunkEntity::text(QStringLiteral("naïve ✓"))});
    }

    void textThenToolCallsAndNoise()
    {
        Json both = FakeGeminiServer::textPayload(QStringLiteral("Let me check."));
        both["candidates"][0]["content"]["parts"].push_back(
            FakeGeminiServer::functionCallPayload(QStringLiteral("read_file"), Json::parse(R"({"path":"/a"})"))["candidates"][0]["content"]["parts"][0]);
        FakeGeminiReply reply = FakeGeminiReply::stream();
        reply.write(": keep-alive\n\n").write("data: {not json}\n\n").writeEvent(both).write("data: [DONE]\n\n").end();
        m_api->fake->enqueue(reply);
        const Collected got = awaitTask(collect(hello()));
        QCOMPARE(got.error, std::nullopt);
        QCOMPARE(got.chunks.size(), 2);
        QCOMPARE(got.chunks[0], StreamChunkEntity::text(QStringLiteral("Let me check.")));
        const QList<ToolCallEntity> calls = got.chunks[1].toolCalls();
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0].name(), QStringLiteral("read_file"));
        QCOMPARE(calls[0].arguments(), Json::parse(R"({"path":"/a"})"));
        QVERIFY(!calls[0].isExecuting() && !calls[0].result());
        QVERIFY(m_api->logs->contains(QStringLiteral("Failed to parse Gemini SSE chunk")));
    }

    void failures_data()
    {
        QTest::addColumn<int>("kind");  // 0 api error, 1 raw body, 2 drop, 3 dropped mid-stream, 4 bad UTF-8
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("chunksBefore");
        QTest::newRow("400 api message") << 0 << 400 << QByteArray("API key not valid. Please pass a valid API key.") << "API key not valid. Please pass a valid API key." << 0;
        QTest::newRow("503 empty body") << 1 << 503 << QByteArray() << "Service Unavailable" << 0;
        QTest::newRow("429 json string") << 1 << 429 << QByteArray("\"Slow down\"") << "Slow down" << 0;
        QTest::newRow("dropped mid-stream") << 3 << 200 << QByteArray() << "" << 1;
        QTest::newRow("malformed UTF-8") << 4 << 200 << QByteArray() << "Failed to stream Gemini response: Invalid UTF-8 in the reply body" << 1;
    }

    void failures()
    {
        QFETCH(int, kind);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        const QByteArray first = FakeGeminiServer::sseEvent(FakeGeminiServer::textPayload(QStringLiteral("partial")));
        switch (kind) {
        case 0: m_api->fake->enqueue(FakeGeminiReply::apiError(status, QString::fromUtf8(body))); break;
        case 1: m_api->fake->enqueue(FakeGeminiReply::raw(status, body)); break;
        case 3: m_api->fake->enqueue(FakeGeminiReply::stream().write(first).delay(50).write("data: {\"cand").delay(50).close()); break;
        case 4: m_api->fake->enqueue(FakeGeminiReply::stream().write(first).delay(50).write("data: \xff\xfe\n\n").end()); break;
        }
        const Collected got = awaitTask(collect(hello()));
        QVERIFY(got.error.has_value());
        QFETCH(QString, expected);
        if (!expected.isEmpty())
            QCOMPARE(*got.error, expected);
        QTEST(int(got.chunks.size()), "chunksBefore");
        QVERIFY(m_api->logs->contains(kind == 4 ? QStringLiteral("Unexpected Gemini stream error") : QStringLiteral("Gemini stream error")));
    }

    void missingKeyFailsBeforeAnyRequest_data()
    {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::newRow("none") << std::optional<QString>();
        QTest::newRow("empty") << std::optional<QString>(QString());
    }

    void missingKeyFailsBeforeAnyRequest()
    {
        QFETCH(std::optional<QString>, stored);
        m_api->storedKey = stored;
        const Collected got = awaitTask(collect(hello()));
        QCOMPARE(got.error, std::optional<QString>(QStringLiteral("Failed to stream Gemini response: Gemini API key not configured")));
        QCOMPARE(m_api->fake->requests().size(), 0);
    }

    void cancelStopsAtOnceAndClosesTheConnection()
    {
        // One event, then the server holds the stream open.
        m_api->fake->enqueue(FakeGeminiReply::stream()
                            .writeEvent(FakeGeminiServer::textPayload(QStringLiteral("one")))
                            .delay(60000)
                            .writeEvent(FakeGeminiServer::textPayload(QStringLiteral("never"))));
        auto stream = hello();
        const std::optional<StreamChunkEntity> first = awaitTask(stream->next());
        QCOMPARE(first, std::optional(StreamChunkEntity::text(QStringLiteral("one"))));
        QSignalSpy closed(m_api->fake, &FakeGeminiServer::connectionClosed);
        // A consumer is waiting for the next chunk when the stream is cancelled.
        std::optional<std::optional<StreamChunkEntity>> second;
        // The lambda is kept in a variable: its captures must outlive the suspended task.
        auto waitForNext = [&]() -> QCoro::Task<> { second = co_await stream->next(); };
        auto waiting = waitForNext();
        QTimer::singleShot(20, [&] { stream->cancel(); });
        QTRY_VERIFY_WITH_TIMEOUT(second.has_value(), 5000);
        QCOMPARE(*second, std::nullopt);
        QVERIFY(stream->isCancelled());
        QVERIFY(closed.count() > 0 || closed.wait(5000));
        QCOMPARE(m_api->fake->openConnections(), 0);
        QCOMPARE(awaitTask(stream->next()), std::nullopt);
    }

    void silenceRunsIntoTheTimeout()
    {
        m_gemini->setTimeouts(HttpTimeouts::all(std::chrono::milliseconds(300)));
        m_api->fake->enqueue(FakeGeminiReply::silence());
        const Collected got = awaitTask(collect(hello()));
        QCOMPARE(got.error, std::optional<QString>(QString::fromLatin1(http_errors_timeout())));
    }

    void transcribesARealRecording()
    {
        QTemporaryDir dir;
        const QString wavPath = dir.filePath(QStringLiteral("speech.wav"));
        QProcess espeak;
        espeak.start(QStringLiteral("espeak-ng"), {QStringLiteral("-w"), wavPath, QStringLiteral("open the settings")});
        QVERIFY2(espeak.waitForFinished(20000) && espeak.exitCode() == 0, "espeak-ng (scripts/packages.txt) must be installed");
        QFile file(wavPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray wav = file.readAll();
        QVERIFY(wav.startsWith("RIFF") && wav.size() > 1000);

        m_api->fake->enqueue(FakeGeminiReply::json(200, FakeGeminiServer::candidateReply(QStringLiteral(" Open the settings.\n"))));
        QCOMPARE(awaitTask(m_gemini->transcribeAudio(wav)), QStringLiteral(" Open the settings.\n"));
        const Json expected = GeminiDataSource::transcriptionBody(QString::fromLatin1(wav.toBase64()));
        QCOMPARE(m_api->fake->lastBody(), expected);
        QCOMPARE(m_api->fake->lastBody()["contents"][0]["parts"][0]["text"], Json("Generate a transcript of the speech."));
        QCOMPARE(m_api->fake->lastBody()["generationConfig"].dump(), std::string(R"({"temperature":0.4,"maxOutputTokens":2048})"));
        QCOMPARE(m_api->fake->requests().last().path(), QByteArray(FakeGeminiServer::kGeneratePath));
    }

    void transcriptionReplies_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("expected");  // the transcript, or "!" + the error
        QTest::newRow("no parts") << QByteArray(R"({"candidates":[{"content":{"parts":[]}}]})") << 200 << "";
        QTest::newRow("no text") << QByteArray(R"({"candidates":[{"content":{"parts":[{"inline_data":{}}]}}]})") << 200 << "";
        QTest::newRow("parts not a list") << QByteArray(R"({"candidates":[{"content":{}}]})") << 200
                                          << "!Failed to transcribe audio: The transcription reply holds no parts";
        QTest::newRow("server error") << QByteArray(R"({"error":{"message":"Boom"}})") << 500 << "!Failed to transcribe audio: Boom";
    }

    void transcriptionReplies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, status);
        QFETCH(QString, expected);
        m_api->fake->enqueue(FakeGeminiReply::raw(status, reply));
        try {
            const QString text = awaitTask(m_gemini->transcribeAudio(QByteArray("RIFF....WAVE")));
            QCOMPARE(text, expected);
        } catch (const AIException& error) {
            QCOMPARE(QStringLiteral("!") + error.message(), expected);
            QVERIFY(m_api->logs->contains(QStringLiteral("Gemini transcription error")));
        }
    }

    void base64OffTheUiThreadMatches()
    {
        QByteArray big(3 * 1024 * 1024 + 1, Qt::Uninitialized);
        for (qsizetype i = 0; i < big.size(); ++i)
            big[i] = char(i * 31 + 7);
        QCOMPARE(awaitTask(GeminiDataSource::encodeBase64OffThread(big)), QString::fromLatin1(big.toBase64()));
        QCOMPARE(awaitTask(GeminiDataSource::encodeBase64OffThread(QByteArray())), QString());
    }

    void transcriptionWithoutKey()
    {
        m_api->storedKey.reset();
        QVERIFY_THROWS_EXCEPTION(AIException, awaitTask(m_gemini->transcribeAudio(QByteArray("x"))));
        try {
            awaitTask(m_gemini->transcribeAudio(QByteArray("x")));
        } catch (const AIException& error) {
            QCOMPARE(error.message(), QStringLiteral("Failed to transcribe audio: Gemini API key not configured"));
        }
        QCOMPARE(m_api->fake->requests().size(), 0);
    }

private:
    static const char* http_errors_timeout() { return "Connection timeout. Please check your internet connection."; }
};

QTEST_GUILESS_MAIN(TestGeminiDataSource)
#include "test_gemini_data_source.moc"

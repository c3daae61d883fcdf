// The model client's pure steps: request bodies, schema reduction, event parsing and error texts.
#include "core/services/service_locator.h"
#include "features/chat/data/datasources/gemini_api.h"
#include "features/chat/data/datasources/gemini_request_builder.h"
#include "features/chat/data/datasources/sse_parser.h"

#include "core/logging/logger_service.h"
#include "fake_gemini_server.h"
#include "log_capture.h"

#include <QFile>
#include <QTest>

using namespace zarn;
using namespace zarn::test;

namespace {

Json fixture(const char* name)
{
    QFile file(qEnvironmentVariable("ZARN_SOURCE_DIR") + QStringLiteral("/tests/features/chat/data/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return Json::parse(file.readAll().toStdString());
}

MessageEntity message(MessageRole role, const QString& content, QList<ToolCallEntity> calls = {})
{
    return MessageEntity(QStringLiteral("id-") + content, content, role, QDateTime::currentDateTime(), {}, false, calls);
}

ToolCallEntity call(const QString& name, const char* args = "{}", std::optional<QString> result = {})
{
    return ToolCallEntity(QStringLiteral("c-") + name, name, Json::parse(args), result);
}

QList<Json> toolList(const Json& array)
{
    QList<Json> out;
    for (const Json& tool : array)
        out << tool;
    return out;
}

// Feeds the pieces and gathers every chunk, as the data source does.
QList<StreamChunkEntity> parsePieces(const QList<QByteArray>& pieces, LoggerService& logger)
{
    SseEventParser parser;
    QList<StreamChunkEntity> chunks;
    for (const QByteArray& piece : pieces)
        for (const QByteArray& block : parser.feed(piece))
            chunks << GeminiRequestBuilder::extractSseChunks(block, logger);
    for (const QByteArray& block : parser.finish())
        chunks << GeminiRequestBuilder::extractSseChunks(block, logger);
    return chunks;
}

}  // namespace

class TestGeminiRequest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { serviceLocator().get<LoggerService>().setConsoleEnabled(false); }

    void goldenBodyWithHistorySystemPromptAndTools()
    {
        LogCapture logs;
        const QList<MessageEntity> history{
            message(MessageRole::user, QStringLiteral("List my files")),
            message(MessageRole::assistant, QStringLiteral("Calling tools..."),
                    {call(QStringLiteral("list_dir"), R"({"path":"/home"})"), call(QStringLiteral("disk_usage"))}),
            message(MessageRole::tool, QStringLiteral("Function results: list_dir, disk_usage"),
                    {call(QStringLiteral("list_dir"), "{}", QStringLiteral(R"({"files":["a","b"]})")),
                     call(QStringLiteral("disk_usage"), "{}", QStringLiteral("42"))}),
            message(MessageRole::assistant, QStringLiteral("You have two files.")),
            message(MessageRole::summary, QStringLiteral("A summary")),
            message(MessageRole::system, QStringLiteral("Hidden")),
            message(MessageRole::assistant, QString()),
        };
        const Json tools = fixture("tools_130.json");
        const Json toolsBefore = tools;
        const Json body = GeminiRequestBuilder::buildStreamBody(history, QStringLiteral("Thanks ✓"), QStringLiteral("You are ZARN."),
                                                                toolList(tools), serviceLocator().get<LoggerService>());
        QCOMPARE(QString::fromStdString(body.dump()), QString::fromStdString(fixture("golden_stream_request.json").dump()));
        QCOMPARE(tools, toolsBefore);  // reduced on a copy
        QCOMPARE(FakeGeminiServer::checkBody(body, true), QStringList());
        QVERIFY(logs.contains(QStringLiteral("🚀 Gemini: Starting sendMessageStream with 130 tools")));
        QVERIFY(logs.contains(QStringLiteral("⚠️ Too many tools (130). Limiting to first 128.")));
        QVERIFY(logs.contains(QStringLiteral("✅ Successfully sanitized 128 tools for stream")));
    }

    void minimalBodies()
    {
        auto& logger = serviceLocator().get<LoggerService>();
        const Json plain = GeminiRequestBuilder::buildStreamBody({}, QStringLiteral("Hi"), QString(), std::nullopt, logger);
        QCOMPARE(plain.dump(), std::string(R"({"contents":[{"role":"user","parts":[{"text":"Hi"}]}],"generationConfig":{"temperature":0.7,"topK":40,"topP":0.95,"maxOutputTokens":2048}})"));
        const Json blank = GeminiRequestBuilder::buildStreamBody({}, QStringLiteral("Hi"), QStringLiteral(" "), QList<Json>{}, logger);
        QCOMPARE(blank["systemInstruction"].dump(), std::string(R"({"parts":[{"text":" "}]})"));
        QVERIFY(!blank.contains("tools"));
        // A tool without a schema is left out; the others keep their order.
        LogCapture logs;
        const Json some = GeminiRequestBuilder::buildStreamBody(
            {}, QStringLiteral("Hi"), QString(),
            QList<Json>{Json::parse(R"({"name":"a","description":"A","inputSchema":{"type":"object"}})"),
                        Json::parse(R"({"name":"broken","description":"B"})"),
                        Json::parse(R"({"name":"c","description":"C","inputSchema":{"type":"object"}})")},
            logger);
        QCOMPARE(some["tools"][0]["functionDeclarations"].size(), 2u);
        QCOMPARE(some["tools"][0]["functionDeclarations"][1]["name"], Json("c"));
        QVERIFY(logs.contains(QStringLiteral("❌ Error sanitizing tool broken: ")));
    }

    void toolResults_data()
    {
        QTest::addColumn<std::optional<QString>>("result");
        QTest::addColumn<QString>("response");
        QTest::newRow("none") << std::optional<QString>() << R"({"result":"No output"})";
        QTest::newRow("empty") << std::optional<QString>("") << R"({"result":"No output"})";
        QTest::newRow("object") << std::optional<QString>(R"({"b":1,"a":2})") << R"({"b":1,"a":2})";
        QTest::newRow("not json") << std::optional<QString>("plain words") << R"({"result":"plain words"})";
        // The service refuses anything but an object as a function response.
        QTest::newRow("number") << std::optional<QString>("42") << R"({"result":42})";
        QTest::newRow("list") << std::optional<QString>("[1,2]") << R"({"result":[1,2]})";
        QTest::newRow("string") << std::optional<QString>(R"("quoted")") << R"({"result":"quoted"})";
        QTest::newRow("bool") << std::optional<QString>("true") << R"({"result":true})";
        QTest::newRow("null") << std::optional<QString>("null") << R"({"result":null})";
    }

    void toolResults()
    {
        QFETCH(std::optional<QString>, result);
        QFETCH(QString, response);
        const ToolCallEntity c(QStringLiteral("id"), QStringLiteral("t"), Json::object(), result);
        QCOMPARE(QString::fromStdString(GeminiRequestBuilder::functionResponse(c).dump()), response);
    }

    void turnsOfEachRole()
    {
        const Json contents = GeminiRequestBuilder::buildContents(
            {message(MessageRole::assistant, QString()),
             message(MessageRole::assistant, QStringLiteral("Looking"), {call(QStringLiteral("x"))}),
             message(MessageRole::tool, QStringLiteral("r"),
                     {call(QStringLiteral("x")), call(QStringLiteral("y")), call(QStringLiteral("z"))})},
            QStringLiteral("   "));
        QCOMPARE(contents.size(), 4u);
        QCOMPARE(contents[0]["parts"].dump(), std::string(R"([{"text":"Looking"},{"functionCall":{"name":"x","args":{}}}])"));
        for (int i = 1; i < 4; ++i)
            QCOMPARE(contents[i]["role"], Json("function"));
    }

    // A reply that carries an error (failed, cut off, stopped by the tool-round limit) is not sent back:
    // neither its text nor its unanswered calls.
    void repliesWithAnErrorAreLeftOut()
    {
        const MessageEntity failed(QStringLiteral("f"), QStringLiteral("Half a sen"), MessageRole::assistant,
                                   QDateTime::currentDateTime(), QStringLiteral("The reply was cut off"), false,
                                   {call(QStringLiteral("x"))});
        const Json contents = GeminiRequestBuilder::buildContents(
            {message(MessageRole::user, QStringLiteral("First")), failed}, QStringLiteral("Second"));
        QCOMPARE(contents.dump(), std::string(R"([{"role":"user","parts":[{"text":"First"}]},{"role":"user","parts":[{"text":"Second"}]}])"));
    }

    void finishReason_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("finished");
        QTest::newRow("stop with text")
            << QByteArray(R"(data: {"candidates":[{"content":{"parts":[{"text":"a"}]},"finishReason":"STOP"}]})" "\n\n") << true;
        QTest::newRow("max tokens") << QByteArray(R"(data: {"candidates":[{"content":{"parts":[{"text":"a"}]},"finishReason":"MAX_TOKENS"}]})" "\n\n")
                                    << true;
        QTest::newRow("reason without content") << QByteArray(R"(data: {"candidates":[{"finishReason":"STOP"}]})" "\n\n") << true;
        QTest::newRow("none") << QByteArray(R"(data: {"candidates":[{"content":{"parts":[{"text":"a"}]}}]})" "\n\n") << false;
        QTest::newRow("null") << QByteArray(R"(data: {"candidates":[{"content":{"parts":[{"text":"a"}]},"finishReason":null}]})" "\n\n")
                              << false;
    }

    void finishReason()
    {
        QFETCH(QByteArray, body);
        // At debug level every payload goes through a document; above it, text-only payloads take the
        // quick reader: both must see the finish reason.
        LoggerService quiet;
        quiet.init(LogLevel::Info);
        quiet.setConsoleEnabled(false);
        for (LoggerService* logger : {&serviceLocator().get<LoggerService>(), &quiet}) {
            bool finished = false;
            GeminiRequestBuilder::extractSseChunks(body, *logger, &finished);
            QTEST(finished, "finished");
        }
    }

    void schemaReduction_data()
    {
        QTest::addColumn<QString>("schema");
        QTest::addColumn<QString>("expected");
        QTest::newRow("array gets items") << R"({"type":"array"})" << R"({"type":"array","items":{"type":"string"}})";
        QTest::newRow("nested object")
            << R"({"$schema":"x","type":"object","properties":{"o":{"type":"object","additionalProperties":false,"properties":{"l":{"type":"array"}}}}})"
            << R"({"type":"object","properties":{"o":{"type":"object","properties":{"l":{"type":"array","items":{"type":"string"}}}}}})";
        QTest::newRow("items and combinators")
            << R"({"type":"array","items":{"type":"object","additionalProperties":true},"anyOf":[{"$schema":"x"},3],"oneOf":[{"type":"array"}]})"
            << R"({"type":"array","items":{"type":"object"},"anyOf":[{},3],"oneOf":[{"type":"array","items":{"type":"string"}}]})";
        QTest::newRow("other keys not visited")
            << R"({"type":"object","definitions":{"d":{"additionalProperties":false}},"properties":{"p":true}})"
            << R"({"type":"object","definitions":{"d":{"additionalProperties":false}},"properties":{"p":true}})";
    }

    void schemaReduction()
    {
        QFETCH(QString, schema);
        QFETCH(QString, expected);
        QCOMPARE(QString::fromStdString(GeminiRequestBuilder::sanitizeSchema(Json::parse(schema.toStdString())).dump()), expected);
    }

    void eventSplitInsideCharacterAndLineEnd()
    {
        // "é" is two bytes and the event ends with "\r\n\r\n": cut inside both.
        const QByteArray event = FakeGeminiServer::sseEvent(FakeGeminiServer::textPayload(QStringLiteral("café ✓"))).replace("\n\n", "\r\n\r\n");
        const int insideChar = event.indexOf("\xc3\xa9") + 1;
        const int insideLineEnd = event.size() - 3;  // between "\r" and "\n"
        SseEventParser parser;
        QVERIFY(parser.feed(event.left(insideChar)).isEmpty());
        QVERIFY(parser.feed(event.mid(insideChar, insideLineEnd - insideChar)).isEmpty());
        const QList<QByteArray> blocks = parser.feed(event.mid(insideLineEnd));
        QCOMPARE(blocks.size(), 1);
        const auto chunks = GeminiRequestBuilder::extractSseChunks(blocks[0], serviceLocator().get<LoggerService>());
        QCOMPARE(chunks, QList<StreamChunkEntity>{StreamChunkEntity::text(QStringLiteral("café ✓"))});
        QVERIFY(parser.finish().isEmpty());
    }

    void everySplitGivesTheSameChunks()
    {
        QByteArray stream = ": comment\nevent: message\n" + FakeGeminiServer::sseEvent(FakeGeminiServer::textPayload(QStringLiteral("ĀB")));
        stream += "data: [DONE]\r\n\r\n" + FakeGeminiServer::sseEvent(FakeGeminiServer::textPayload(QStringLiteral("😀")));
        const QList<StreamChunkEntity> expected{StreamChunkEntity::text(QStringLiteral("ĀB")),
                                                StreamChunkEntity::text(QStringLiteral("😀"))};
        for (int a = 0; a <= stream.size(); ++a)
            QCOMPARE(parsePieces({stream.left(a), stream.mid(a)}, serviceLocator().get<LoggerService>()), expected);
    }

    void payloads_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("expected");  // "text:..." or "calls:name,name"
        QTest::newRow("text then call")
            << QByteArray(R"(data: {"candidates":[{"content":{"parts":[{"text":"a"},{"functionCall":{"name":"f","args":{"x":1}}},{"text":"b"}]}}]})" "\n\n")
            << QStringList{"text:ab", "calls:f"};
        QTest::newRow("no final blank line")
            << QByteArray(R"(data: {"candidates":[{"content":{"parts":[{"text":"end"}]}}]})") << QStringList{"text:end"};
        QTest::newRow("bad payload skipped, next line still read")
            << QByteArray("data: {oops\n" R"(data: {"candidates":[{"content":{"parts":[{"text":"ok"}]}}]})" "\n\n")
            << QStringList{"text:ok"};
        QTest::newRow("empty candidates fail") << QByteArray("data: {\"candidates\":[]}\n\n") << QStringList{};
        QTest::newRow("no candidates") << QByteArray("data: {\"usageMetadata\":{}}\n\n") << QStringList{};
        QTest::newRow("data without space") << QByteArray("data:{\"candidates\":[{\"content\":{\"parts\":[{\"text\":\"x\"}]}}]}\n\n") << QStringList{};
        QTest::newRow("args missing")
            << QByteArray(R"(data: {"candidates":[{"content":{"parts":[{"functionCall":{"name":"g"}}]}}]})" "\n\n")
            << QStringList{"calls:g"};
        QTest::newRow("args not object fails payload")
            << QByteArray(R"(data: {"candidates":[{"content":{"parts":[{"text":"lost"},{"functionCall":{"name":"g","args":[]}}]}}]})" "\n\n")
            << QStringList{};
        QTest::newRow("not an object") << QByteArray("data: [1]\n\n") << QStringList{};
        QTest::newRow("candidates null") << QByteArray("data: {\"candidates\":null}\n\n") << QStringList{};
        QTest::newRow("candidates not a list") << QByteArray("data: {\"candidates\":{}}\n\n") << QStringList{};
        QTest::newRow("only the first candidate")
            << QByteArray(R"(data: {"candidates":[{"content":{"parts":[{"text":"a"}]}},{"content":{"parts":[{"text":"b"}]}}]})" "\n\n")
            << QStringList{"text:a"};
        QTest::newRow("repeated key: the last counts")
            << QByteArray(R"(data: {"candidates":[{"content":{"parts":[{"text":"a","text":"b"},{"text":"c","text":2}]},"content":{"parts":[{"text":"d"}]}}]})" "\n\n")
            << QStringList{"text:d"};
        QTest::newRow("text that is not text skipped")
            << QByteArray(R"(data: {"usageMetadata":{"text":"no"},"candidates":[{"content":{"parts":[{"text":1},"x",{"text":"ok","n":[{"text":"no"}]}]}}]})" "\n\n")
            << QStringList{"text:ok"};
    }

    void payloads()
    {
        QFETCH(QByteArray, body);
        QStringList got;
        for (const auto& chunk : parsePieces({body}, serviceLocator().get<LoggerService>()))
            got << chunk.when([](const QString& t) { return QStringLiteral("text:") + t; },
                              [](const QList<ToolCallEntity>& calls) {
                                  QStringList names;
                                  for (const auto& c : calls) {
                                      names << c.name();
                                      if (QUuid(c.id()).version() != QUuid::Random || c.id() != c.id().toLower())
                                          names << QStringLiteral("bad id");
                                  }
                                  return QStringLiteral("calls:") + names.join(',');
                              });
        QTEST(got, "expected");
    }

    void malformedUtf8Throws()
    {
        SseEventParser parser;
        QVERIFY_THROWS_EXCEPTION(SseDecodingError, parser.feed("data: \xff\xfe\n\n"));
        SseEventParser cut;
        cut.feed("data: \xc3");
        QVERIFY_THROWS_EXCEPTION(SseDecodingError, cut.finish());
    }

    void endpointSetting()
    {
        QCOMPARE(GeminiApi::url(GeminiApi::kStreamPath),
                 QStringLiteral("https://generativelanguage.googleapis.com/v1beta/models/gemini-2.5-flash:streamGenerateContent"));
        GeminiApi::setEndpoint(GeminiApi::Endpoint::fromUrl(QStringLiteral("http://127.0.0.1:8123/")));
        QCOMPARE(GeminiApi::url(GeminiApi::kGeneratePath),
                 QStringLiteral("http://127.0.0.1:8123/v1beta/models/gemini-2.5-flash:generateContent"));
        GeminiApi::resetEndpoint();
        for (const char* bad : {"ftp://x", "http://", "https://host/path", "https://host?key=1", "https://u:p@host", "nonsense"})
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, GeminiApi::Endpoint::fromUrl(QString::fromLatin1(bad)));
    }

    void errorMessages_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<bool>("decoded");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("expected");
        QTest::newRow("api error decoded") << QByteArray(R"({"error":{"code":400,"message":"API key not valid."}})") << true
                                           << "Bad Request" << "API key not valid.";
        QTest::newRow("api error raw") << QByteArray(R"({"error":{"message":"Quota"}})") << false << "X" << "Quota";
        QTest::newRow("top message") << QByteArray(R"({"message":"Top"})") << false << "X" << "Top";
        QTest::newRow("json string") << QByteArray(R"("just text")") << false << "X" << "just text";
        QTest::newRow("empty body") << QByteArray() << false << "Service Unavailable" << "Service Unavailable";
        QTest::newRow("not json") << QByteArray("<html>") << false << "Bad Gateway" << "Bad Gateway";
        QTest::newRow("nothing") << QByteArray() << false << "" << "Http status error [503]";
    }

    void errorMessages()
    {
        QFETCH(QByteArray, raw);
        QFETCH(bool, decoded);
        QFETCH(QString, reason);
        HttpClientException::Response response;
        response.statusCode = 503;
        response.statusMessage = reason;
        response.rawBody = raw;
        if (decoded)
            response.body = Json::parse(raw.toStdString());
        const HttpClientException error(HttpClientException::Kind::BadResponse, QStringLiteral("Http status error [503]"), response);
        QTEST(GeminiRequestBuilder::extractErrorMessage(error, serviceLocator().get<LoggerService>()), "expected");
        const HttpClientException bare(HttpClientException::Kind::Unknown, QString());
        QCOMPARE(GeminiRequestBuilder::extractErrorMessage(bare, serviceLocator().get<LoggerService>()),
                 QStringLiteral("Failed to stream response from Gemini."));
    }
};

QTEST_GUILESS_MAIN(TestGeminiRequest)
#include "test_gemini_request.moc"

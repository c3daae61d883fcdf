// The chat repository's own rules: the system prompt, tool results as text, and conversations in the
// expiring cache. Model and MCP traffic are covered by the chat engine test.
#include "core/services/service_locator.h"
#include "features/chat/data/repositories/chat_repository_impl.h"

#include "await_task.h"
#include "core/logging/logger_service.h"
#include "core/services/cache_service.h"
#include "core/services/environment_service.h"
#include "core/services/multi_mcp_service.h"
#include "core/services/secure_storage_service.h"
#include "core/services/settings_service.h"
#include "core/services/storage_service.h"
#include "fake_mcp_http.h"
#include "fake_secret_store.h"
#include "features/chat/data/datasources/gemini_data_source.h"
#include "features/chat/data/models/message_model.h"
#include "log_capture.h"
#include "model_api_fixture.h"
#include "temp_preferences.h"

#include <QFile>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace zarn;
using namespace zarn::test;

// Lets a Json value travel through the data table of toolResultText: QTest::addColumn and QFETCH
// keep each cell by its meta-type, and without this declaration a Json column would not compile.
Q_DECLARE_METATYPE(zarn::Json)

class TestChatRepository : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void builtInPromptIsExact();
    void effectivePrompt_data();
    void effectivePrompt();
    void toolResultText_data();
    void toolResultText();
    void conversationRoundTripAndExpiry();
    void malformedConversationFailsWhole();
    void failedWriteIsReportedAsFailure();
    void withoutMcpServerNoToolsAndNoCall();
    void sharedToolNamesDeclaredOnceAndRoutedToTheirServer();

private:
    std::unique_ptr<ChatRepositoryImpl> makeRepository(CacheService& cache);

    // Declared before m_mcp and m_api, so it is destroyed after them.
    std::unique_ptr<TempPreferencesFolder> m_folder;
    // One instance for the whole run, so connections made in one test function are still there in
    // the next unless they are closed.
    std::unique_ptr<MultiMcpService> m_mcp;
    std::unique_ptr<ModelApiFixture> m_api;
    // The clock of the expiry test, in milliseconds since the epoch. The test moves it forward
    // instead of waiting.
    qint64 m_now = 1'700'000'000'000;
};

#ifndef Q_MOC_RUN

// Runs once, before the first test function. The order matters: the temporary folder exists before
// the storage service starts, the settings service starts after both stores, and the MCP service
// is built last because it is handed all four services.
void TestChatRepository::initTestCase()
{
    serviceLocator().get<LoggerService>().setConsoleEnabled(false);
    m_folder = std::make_unique<TempPreferencesFolder>();
    serviceLocator().get<EnvironmentService>().loadFromText(QStringLiteral("DEBUG_MODE=false\n"));
    awaitTask(serviceLocator().get<StorageService>().init());
    serviceLocator().get<SecureStorageService>().init(std::make_unique<FakeSecretStore>());
    awaitTask(serviceLocator().get<SettingsService>().init());
    m_mcp = std::make_unique<MultiMcpService>(serviceLocator().get<StorageService>(), serviceLocator().get<SecureStorageService>(),
                                              serviceLocator().get<SettingsService>(), serviceLocator().get<EnvironmentService>());
}

// Runs before each test function and again before each data row. A fresh fixture means that a
// queued reply or a cleared key, as in withoutMcpServerNoToolsAndNoCall, cannot reach the next
// test. If the start fails, QtTest does not run the test body.
void TestChatRepository::init()
{
    m_api = std::make_unique<ModelApiFixture>(QStringLiteral("model-key-1"), QStringLiteral("backend-key-2"));
    QVERIFY(m_api->start());
}

// Runs even when the test body returned early from a failed check. The fixture is asked for its
// verdict first, because reset() destroys it.
void TestChatRepository::cleanup()
{
    m_api->verifyClean();
    m_api.reset();
}

// Builds the class under test around the fixture's HTTP client and the caller's cache. Callers
// declare the cache before the repository, so the repository is destroyed first. The model key is
// passed as a reader, not as a value, which is how clearing m_api->storedKey can affect a
// repository that already exists.
std::unique_ptr<ChatRepositoryImpl> TestChatRepository::makeRepository(CacheService& cache)
{
    return std::make_unique<ChatRepositoryImpl>(
        std::make_unique<GeminiDataSource>(*m_api->http, m_api->keyReader(), serviceLocator().get<LoggerService>()), cache,
        serviceLocator().get<LoggerService>(), *m_mcp, serviceLocator().get<SettingsService>());
}

void TestChatRepository::builtInPromptIsExact()
{
    const QString prompt = ChatRepositoryImpl::defaultSystemPrompt();
    const QStringList lines = prompt.split(QLatin1Char('\n'));
    // 48 lines, each ended by a line feed: the split leaves one empty piece after the last.
    QCOMPARE(lines.size(), 49);
    // A few single lines are checked before the whole text, so that a shifted or edited line is
    // reported at a known place.
    QCOMPARE(lines.at(0), QStringLiteral("You are ZARN (Tavulon), an intelligent AI assistant designed to help users with "
                                         "various tasks including information retrieval, answering questions, coding "
                                         "assistance, and providing helpful insights."));
    QCOMPARE(lines.at(10), QStringLiteral("   ```python"));
    QCOMPARE(lines.at(12), QStringLiteral("       return \"Use language tags!\""));
    QCOMPARE(lines.at(17), QStringLiteral("   | Name    | Data  |"));
    QCOMPARE(lines.at(46), QStringLiteral("- Prioritize clarity and usefulness"));
    // Index 47 is the 48th line and it is blank. Together with the empty piece at index 48 this
    // means the prompt ends with two line feeds after "usefulness".
    QCOMPARE(lines.at(47), QString());
    // The whole text, byte for byte.
    QFile expected(qEnvironmentVariable("ZARN_SOURCE_DIR") + QStringLiteral("/tests/features/chat/data/default_system_prompt.txt"));
    // Needs ZARN_SOURCE_DIR to point at the source tree. When it is unset the path starts at
    // /tests and the test fails here. The file is opened without the Text flag, so its line
    // endings are compared as they are, and a checkout that turns line feeds into CRLF would fail
    // the next check.
    QVERIFY(expected.open(QIODevice::ReadOnly));
    QCOMPARE(prompt.toUtf8(), expected.readAll());
}

void TestChatRepository::effectivePrompt_data()
{
    QTest::addColumn<bool>("switchOn");
    QTest::addColumn<QVariant>("stored");  // invalid = nothing stored
    QTest::addColumn<bool>("custom");
    QTest::newRow("on, custom") << true << QVariant(QStringLiteral("Be brief.")) << true;
    // Only an empty prompt falls back to the built-in one. Three spaces are not trimmed away, so
    // they are used as they stand and logged as 3 chars.
    QTest::newRow("on, blanks count") << true << QVariant(QStringLiteral("   ")) << true;
    // Not the same as the next row: a QVariant holding an empty string is valid, so the key is
    // written with an empty value, while QVariant() makes the test remove the key.
    QTest::newRow("on, empty") << true << QVariant(QString()) << false;
    QTest::newRow("on, none stored") << true << QVariant() << false;
    // The switch decides first: the stored text is there but must not be used.
    QTest::newRow("off, custom ignored") << false << QVariant(QStringLiteral("Be brief.")) << false;
}

void TestChatRepository::effectivePrompt()
{
    QFETCH(bool, switchOn);
    QFETCH(QVariant, stored);
    QFETCH(bool, custom);
    StorageService& storage = serviceLocator().get<StorageService>();
    // Both keys are written straight to storage, after the settings service has started, and the
    // repository must still see the new values.
    QVERIFY(awaitTask(storage.setBool(QStringLiteral("use_custom_system_prompt"), switchOn)));
    if (stored.isValid())
        QVERIFY(awaitTask(storage.setString(QStringLiteral("system_prompt"), stored.toString())));
    else
        awaitTask(storage.remove(QStringLiteral("system_prompt")));
    // The last row's values are already in storage here; the cache only fills a constructor
    // argument and plays no part in the prompt checks.
    CacheService cache(storage, serviceLocator().get<LoggerService>());
    auto repository = makeRepository(cache);
    // Capturing starts just before the call, so the line found below comes from choosing the
    // prompt and not from the setup.
    LogCapture logs;
    QCOMPARE(repository->effectiveSystemPrompt(), custom ? stored.toString() : ChatRepositoryImpl::defaultSystemPrompt());
    // The log gives the length, not the text: "Be brief." has 9 characters, so the expected line
    // is "Using custom system prompt (9 chars)".
    QVERIFY(logs.contains(custom ? QStringLiteral("Using custom system prompt (%1 chars)").arg(stored.toString().size())
                                 : QStringLiteral("Using default system prompt with markdown formatting")));
    // Storage is shared by the test functions. A custom prompt left behind would break
    // withoutMcpServerNoToolsAndNoCall, which expects the built-in prompt in the request.
    awaitTask(storage.remove(QStringLiteral("use_custom_system_prompt")));
    awaitTask(storage.remove(QStringLiteral("system_prompt")));
}

void TestChatRepository::toolResultText_data()
{
    QTest::addColumn<Json>("result");
    QTest::addColumn<QString>("text");
    // Text items are joined with nothing between them, neither a space nor a line break.
    QTest::newRow("two text items") << Json::parse(R"({"content": [{"type": "text", "text": "a"}, {"type": "text", "text": "b"}]})")
                                    << QStringLiteral("ab");
    // An item that is not text becomes its type followed by the whole item, with keys and strings
    // unquoted. The keys keep the order of the input, type before data, so a Json type that sorts
    // its keys would break this row.
    QTest::newRow("image item") << Json::parse(R"({"content": [{"type": "image", "data": "iVBO", "mimeType": "image/png"}]})")
                                << QStringLiteral("[image: {type: image, data: iVBO, mimeType: image/png}]");
    // The same form applies at every depth: lists in square brackets, objects in braces, and
    // numbers, booleans and null written as in JSON. The text before it is joined as usual,
    // without a separator.
    QTest::newRow("nested resource") << Json::parse(R"({"content": [{"type": "text", "text": "see "},
        {"type": "resource", "resource": {"uri": "file:///a", "tags": ["x", 2, true, null]}}]})")
                                     << QStringLiteral("see [resource: {type: resource, resource: {uri: file:///a, tags: [x, 2, true, null]}}]");
    // A text item whose text is null is not dropped and does not count as empty; it is written in
    // the bracket form of the other types.
    QTest::newRow("text item without text") << Json::parse(R"({"content": [{"type": "text", "text": null}]})")
                                            << QStringLiteral("[text: {type: text, text: null}]");
    QTest::newRow("empty list") << Json::parse(R"({"content": []})") << QStringLiteral("Tool executed successfully with no output");
    QTest::newRow("only blanks") << Json::parse(R"({"content": [{"type": "text", "text": "  \n "}]})")
                                 << QStringLiteral("Tool executed successfully");
    // Trimming only decides whether the text is blank; the text itself keeps its outer spaces. The
    // error mark does not change the text either, and callers learn of it through
    // ToolOutput::failed.
    QTest::newRow("kept untrimmed") << Json::parse(R"({"content": [{"type": "text", "text": " x "}], "isError": true})")
                                    << QStringLiteral(" x ");
}

void TestChatRepository::toolResultText()
{
    QFETCH(Json, result);
    QFETCH(QString, text);
    // The input goes through the MCP result parser first, so a field lost in parsing would show up
    // here as well.
    QCOMPARE(ChatRepositoryImpl::toolResultText(mcp::McpCallToolResult::fromJson(result)), text);
}

void TestChatRepository::conversationRoundTripAndExpiry()
{
    // The clock captures this and reads m_now at each call, so raising m_now later ages entries
    // that are already written.
    CacheService cache(serviceLocator().get<StorageService>(), serviceLocator().get<LoggerService>(), [this] { return m_now; });
    auto repository = makeRepository(cache);
    Json args = Json::object();
    args["q"] = "x";
    // The messages cover more than plain text: a character outside ASCII, a tool call with
    // arguments and a result, and a summary with its extra trailing fields. What the stored form
    // lost of these would make the comparison after loading fail.
    const QList<MessageEntity> messages{
        MessageEntity(QStringLiteral("u1"), QStringLiteral("Hi ✓"), MessageRole::user,
                      QDateTime::fromMSecsSinceEpoch(m_now)),
        MessageEntity(QStringLiteral("a1"), QStringLiteral("Calling tools..."), MessageRole::assistant,
                      QDateTime::fromMSecsSinceEpoch(m_now + 1), std::nullopt, false,
                      {ToolCallEntity(QStringLiteral("c1"), QStringLiteral("echo"), args, QStringLiteral("Echo: x"))}),
        MessageEntity(QStringLiteral("s1"), QStringLiteral("Short."), MessageRole::summary,
                      QDateTime::fromMSecsSinceEpoch(m_now + 2), std::nullopt, false, {}, QStringLiteral("a1"), true),
    };
    QVERIFY(awaitTask(repository->saveConversation(QStringLiteral("c-1"), messages)).isSuccess());
    // The next line looks for the file on disk, so writes still under way must finish first.
    cache.waitForWrites();
    // The cache key is "conversation_" followed by the id. The tests below rely on it when they
    // place entries by hand.
    QVERIFY(QFile::exists(cache.entryPath(QStringLiteral("conversation_c-1"))));
    const auto loaded = awaitTask(repository->loadConversation(QStringLiteral("c-1")));
    QVERIFY(loaded.isSuccess());
    QCOMPARE(loaded.value(), messages);

    // Never saved, and saved more than 30 days ago: an empty conversation, not a failure.
    const auto never = awaitTask(repository->loadConversation(QStringLiteral("nope")));
    QVERIFY(never.isSuccess() && never.value().isEmpty());
    // One millisecond past the lifetime is enough to expire the entry. The clock stays moved on,
    // which does not disturb the other tests, as their caches are built without it.
    m_now += CacheService::kLifetimeMs + 1;
    const auto expired = awaitTask(repository->loadConversation(QStringLiteral("c-1")));
    QVERIFY(expired.isSuccess() && expired.value().isEmpty());

    QVERIFY(awaitTask(repository->saveConversation(QStringLiteral("c-2"), messages)).isSuccess());
    QVERIFY(awaitTask(repository->deleteConversation(QStringLiteral("c-2"))).isSuccess());
    // There is no waitForWrites() here: once the delete has been awaited, the file must already be
    // gone, although the save came right before it.
    QVERIFY(!QFile::exists(cache.entryPath(QStringLiteral("conversation_c-2"))));
}

void TestChatRepository::malformedConversationFailsWhole()
{
    CacheService cache(serviceLocator().get<StorageService>(), serviceLocator().get<LoggerService>());
    auto repository = makeRepository(cache);
    // Built through MessageModel, so the entry has the form the repository itself stores, and the
    // missing role is the only thing wrong with the second copy.
    const Json good = MessageModel::fromEntity(MessageEntity(QStringLiteral("u1"), QStringLiteral("ok"), MessageRole::user,
                                                             QDateTime::currentDateTime()))
                          .toJson();
    Json bad = good;
    bad.erase("role");
    // Written directly to the cache under the repository's key. The good message comes first, so a
    // loader that returned what it had read up to the error would be caught.
    QVERIFY(awaitTask(cache.set(QStringLiteral("conversation_bad"), Json::array({good, bad}))));
    LogCapture logs;
    const auto loaded = awaitTask(repository->loadConversation(QStringLiteral("bad")));
    QVERIFY(loaded.isFailure());
    QCOMPARE(loaded.failure(), Failure(CacheFailure(QStringLiteral("Failed to load conversation"))));
    QVERIFY(logs.contains(QStringLiteral("Failed to load conversation")));
}

void TestChatRepository::failedWriteIsReportedAsFailure()
{
    // An entry whose file cannot be replaced (its name is taken by a folder) refuses every write.
    QTemporaryDir dir;
    // A storage of its own in a separate folder keeps the blocked entry away from the service the
    // other tests share.
    StorageService storage(dir.filePath(QStringLiteral("preferences.json")));
    awaitTask(storage.init());
    CacheService cache(storage, serviceLocator().get<LoggerService>());
    // Makes a folder with the very name of the entry's file. This has to happen before the save,
    // or the file would be written normally.
    QVERIFY(QDir().mkpath(cache.entryPath(QStringLiteral("conversation_c-3"))));
    auto repository = makeRepository(cache);
    const QList<MessageEntity> messages{
        MessageEntity(QStringLiteral("u1"), QStringLiteral("Hi"), MessageRole::user, QDateTime::currentDateTime())};
    // The save may not report success before the write is decided, since here only the file system
    // refuses it.
    const VoidResult saved = awaitTask(repository->saveConversation(QStringLiteral("c-3"), messages));
    QVERIFY(saved.isFailure());
    QCOMPARE(saved.failure(), Failure(CacheFailure(QStringLiteral("Failed to save conversation"))));
}

// Depends on m_mcp having no connection. Test functions run in the order they are declared, and
// the one that does connect servers closes them at its end.
void TestChatRepository::withoutMcpServerNoToolsAndNoCall()
{
    CacheService cache(serviceLocator().get<StorageService>(), serviceLocator().get<LoggerService>());
    auto repository = makeRepository(cache);
    LogCapture logs;
    const auto call = awaitTask(repository->invokeMcpTool(QStringLiteral("echo"), Json::object()));
    QVERIFY(call.isFailure());
    QCOMPARE(call.failure(), Failure(ServerFailure(QStringLiteral("MCP service is not connected"))));
    // The call is turned down before the line that announces an invocation is logged.
    QVERIFY(!logs.contains(QStringLiteral("Invoking MCP tool: echo")));

    const auto tools = awaitTask(repository->getAvailableMcpTools());
    // Having no server is a normal state: the list is empty and the result is still a success,
    // unlike the direct tool call above.
    QVERIFY(tools.isSuccess() && tools.value().isEmpty());
    QVERIFY(logs.contains(QStringLiteral("⚠️ No MCP servers connected - returning empty tool list")));

    // The reply is queued before the request is sent, because the fake server answers from its
    // queue.
    m_api->fake->enqueue(FakeGeminiReply::events({FakeGeminiServer::textPayload(QStringLiteral("Hello"))}));
    auto stream = repository->sendMessageStream({}, QStringLiteral("Hi"), AIProvider::gemini);
    QList<Result<StreamChunkEntity>> elements;
    // An empty optional marks the end of the stream, so the loop collects the elements and stops
    // without a separate end element.
    while (auto element = awaitTask(stream->next()))
        elements << *element;
    QCOMPARE(elements.size(), 1);
    QCOMPARE(elements.at(0).value(), StreamChunkEntity::text(QStringLiteral("Hello")));
    const Json body = m_api->fake->lastBody();
    // With no tools the key is left out altogether; an empty list would fail this check.
    QVERIFY(!body.contains("tools"));
    QCOMPARE(QString::fromStdString(body["systemInstruction"]["parts"][0]["text"].get<std::string>()),
             ChatRepositoryImpl::defaultSystemPrompt());

    // A model failure ends the stream with one failure element.
    m_api->storedKey.reset();
    // No reply is queued for this stream, as the missing key is expected to stop it before the
    // model is asked.
    auto failing = repository->sendMessageStream({}, QStringLiteral("Hi"), AIProvider::gemini);
    const auto failure = awaitTask(failing->next());
    QVERIFY(failure && failure->isFailure());
    QCOMPARE(failure->failure().message(), QStringLiteral("Failed to stream Gemini response: Gemini API key not configured"));
    // After its failure the stream ends, so a reader that loops until the empty optional stops by
    // itself.
    QVERIFY(!awaitTask(failing->next()));
    QVERIFY(logs.contains(QStringLiteral("Failed to stream message")));

    // Dictation: a failed transcription is a server failure with the model client's words.
    const Result<QString> transcript = awaitTask(repository->transcribeAudio(QByteArray("RIFF....WAVE")));
    QVERIFY(transcript.isFailure());
    // The key is still missing from the step above, which is what makes the transcription fail.
    QCOMPARE(transcript.failure().kind(), Failure::Kind::Server);
    QVERIFY2(transcript.failure().message().contains(QStringLiteral("Gemini API key not configured")),
             qPrintable(transcript.failure().message()));
}

namespace {

// A streamable HTTP MCP server that lists the given tools and records the tool names it is called with.
void serveTools(TestHttpServer& server, std::vector<std::string> tools, QStringList& calls)
{
    // The tool names are copied into the handler, because it outlives this function. The calls go
    // to the caller's list by reference, so that list must live for as long as tool calls can
    // arrive.
    serveFakeMcpHttp(server, [tools, &calls](const std::string& method, const Json& message, Json& reply, auto&) {
        if (method == "initialize") {
            reply["result"] = Json::parse(R"({"protocolVersion": "2025-03-26", "capabilities": {"tools": {}},
                                              "serverInfo": {"name": "fake", "version": "1"}})");
        } else if (method == "tools/list") {
            Json list = Json::array();
            for (const std::string& name : tools)
                list.push_back(Json{{"name", name}, {"description", "d"}, {"inputSchema", {{"type", "object"}}}});
            reply["result"] = Json{{"tools", list}};
        } else if (method == "tools/call") {
            const std::string name = message["params"]["name"].get<std::string>();
            // Noted before the result is chosen, so calls to "broken" are recorded too.
            calls << QString::fromStdString(name);
            // The tool named "broken" answers with an ordinary result marked isError, not with a
            // protocol error. This is the case where a call gets through but the tool itself
            // fails.
            reply["result"] = name == "broken"
                                  ? Json::parse(R"({"content": [{"type": "text", "text": "disk full"}], "isError": true})")
                                  : Json::parse(R"({"content": [{"type": "text", "text": "done"}]})");
        }
    });
}

}  // namespace

void TestChatRepository::sharedToolNamesDeclaredOnceAndRoutedToTheirServer()
{
    TestHttpServer first;
    TestHttpServer second;
    QVERIFY(first.listen());
    QVERIFY(second.listen());
    QStringList firstCalls;
    QStringList secondCalls;
    // Both servers offer write_file, and each also has a name of its own, so one request shows
    // both the shared and the separate case.
    serveTools(first, {"write_file", "only_first", "broken"}, firstCalls);
    serveTools(second, {"write_file", "only_second"}, secondCalls);
    awaitTask(m_mcp->loadConfiguration(QStringLiteral(R"({"servers": {"first": {"transport": "http", "url": "%1/mcp"},
                                                                      "second": {"transport": "http", "url": "%2/mcp"}}})")
                                           .arg(first.baseUrl(), second.baseUrl())));
    // The order of connecting matters: the first server to connect is the one whose write_file is
    // declared.
    awaitTask(m_mcp->connectToServer(QStringLiteral("first")));
    awaitTask(m_mcp->connectToServer(QStringLiteral("second")));
    QCOMPARE(m_mcp->connectedServerCount(), 2);

    CacheService cache(serviceLocator().get<StorageService>(), serviceLocator().get<LoggerService>());
    auto repository = makeRepository(cache);
    m_api->fake->enqueue(FakeGeminiReply::events({FakeGeminiServer::textPayload(QStringLiteral("Hello"))}));
    // Sending a message does more than ask the model: it settles which names are offered and which
    // server each belongs to. The invokeMcpTool calls below depend on it.
    auto stream = repository->sendMessageStream({}, QStringLiteral("Hi"), AIProvider::gemini);
    // Read to the end so that the request has certainly gone out and lastBody() returns this one.
    while (awaitTask(stream->next())) {
    }
    // The model refuses a request that declares a name twice.
    QStringList declared;
    const Json body = m_api->fake->lastBody();
    for (const Json& declaration : body["tools"][0]["functionDeclarations"])
        declared << QString::fromStdString(declaration["name"].get<std::string>());
    // Sorted because the test does not prescribe an order of declaration.
    declared.sort();
    // The servers list 3 + 2 = 5 tools, but write_file is shared, so 4 names remain.
    QCOMPARE(declared, (QStringList{"broken", "only_first", "only_second", "write_file"}));

    // The first server goes and comes back, so the second now comes first in connection order: the
    // model's call still goes to the server whose declaration it was given.
    awaitTask(m_mcp->disconnectFromServer(QStringLiteral("first")));
    awaitTask(m_mcp->connectToServer(QStringLiteral("first")));
    const auto written = awaitTask(repository->invokeMcpTool(QStringLiteral("write_file"), Json::object()));
    QVERIFY(written.isSuccess());
    QCOMPARE(written.value().text, QStringLiteral("done"));
    QVERIFY(!written.value().failed);
    // Reconnecting must not move the call: the routing stays as it was when the request was sent.
    QCOMPARE(firstCalls, QStringList{"write_file"});
    // A result the server marks as failed still carries its text, and says it failed.
    const auto broken = awaitTask(repository->invokeMcpTool(QStringLiteral("broken"), Json::object()));
    QVERIFY(broken.isSuccess());
    QCOMPARE(broken.value().text, QStringLiteral("disk full"));
    QVERIFY(broken.value().failed);
    firstCalls.removeAll(QStringLiteral("broken"));
    // Up to here the second server has been called for nothing, although it was the first in
    // connection order.
    QVERIFY(secondCalls.isEmpty());

    // A name the model was not offered goes nowhere.
    const auto invented = awaitTask(repository->invokeMcpTool(QStringLiteral("rm_rf"), Json::object()));
    QVERIFY(invented.isFailure());
    QVERIFY2(invented.failure().message().contains(QStringLiteral("Tool \"rm_rf\" was not offered to the model")),
             qPrintable(invented.failure().message()));

    // The next request declares what is connected now, and calls follow it.
    m_api->fake->enqueue(FakeGeminiReply::events({FakeGeminiServer::textPayload(QStringLiteral("Again"))}));
    // A new request replaces the old routing. The second server is now the earlier connection, so
    // write_file belongs to it from here on.
    stream = repository->sendMessageStream({}, QStringLiteral("Hi"), AIProvider::gemini);
    while (awaitTask(stream->next())) {
    }
    QVERIFY(awaitTask(repository->invokeMcpTool(QStringLiteral("write_file"), Json::object())).isSuccess());
    QCOMPARE(secondCalls, QStringList{"write_file"});
    // m_mcp lives on after this function, while the servers and the lists they write to are local.
    // The connections are closed before those go away.
    awaitTask(m_mcp->disconnectAll());
}

#endif

// Runs the tests with a QCoreApplication: the awaited tasks need an event loop, but nothing here
// needs a display.
QTEST_GUILESS_MAIN(TestChatRepository)
#include "test_chat_repository.moc"

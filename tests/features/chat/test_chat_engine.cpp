// The conversation holder end to end: the strict fake model server, the npm reference MCP server over
// stdio behind the multi-server connection service, the chat repository and the expiring cache.
#include "core/services/service_locator.h"
#include "features/chat/presentation/chat_notifier.h"

#include "await_task.h"
#include "core/logging/logger_service.h"
#include "core/services/cache_service.h"
#include "core/services/environment_service.h"
#include "core/services/multi_mcp_service.h"
#include "core/services/secure_storage_service.h"
#include "core/services/settings_service.h"
#include "core/services/storage_service.h"
#include "fake_secret_store.h"
#include "features/chat/data/datasources/gemini_api.h"
#include "features/chat/data/datasources/gemini_data_source.h"
#include "features/chat/data/datasources/summary_data_source.h"
#include "features/chat/data/repositories/chat_repository_impl.h"
#include "log_capture.h"
#include "mcp_test_support.h"
#include "model_api_fixture.h"
#include "temp_preferences.h"

#include "features/chat/presentation/summary_settings_notifier.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

using namespace zarn;
using namespace zarn::test;

namespace {

// Runs whole conversations through ChatNotifier and compares its messages, the requests received
// by the fake model server, and what the repository stored. Each test queues the model's replies
// in the order they will be asked for, sends text, waits for the exchange and then separately for
// the saves, and reads the resulting state. The MCP connection, storage and cache live for the
// whole run, while the fake server, repository and recorded events are new for each test.
// Summaries and read-outs go through callbacks that log into one list, so their relative order can
// be checked. The helpers that follow build replies and reduce messages and request bodies to
// short string lists.
Json object(const char* text) { return Json::parse(text); }

// Each piece becomes its own stream event, so {"The server ", "said ping."} arrives in two parts
// that the notifier has to join.
FakeGeminiReply textReply(const QStringList& pieces)
{
    QList<Json> payloads;
    for (const QString& piece : pieces)
        payloads << FakeGeminiServer::textPayload(piece);
    return FakeGeminiReply::events(payloads);
}

// An empty text leaves out the text event altogether, giving a reply that holds nothing but the
// tool call. Otherwise the text event comes before the call.
FakeGeminiReply callReply(const QString& text, const QString& tool, const Json& args)
{
    QList<Json> payloads;
    if (!text.isEmpty())
        payloads << FakeGeminiServer::textPayload(text);
    payloads << FakeGeminiServer::functionCallPayload(tool, args);
    return FakeGeminiReply::events(payloads);
}

// Reduces a conversation to its role names in order, so a failed comparison shows the whole
// sequence at once.
QStringList roles(const QList<MessageEntity>& messages)
{
    QStringList out;
    for (const MessageEntity& message : messages)
        out << messageRoleName(message.role());
    return out;
}

// True while at least one tool call in any message is still running. The tests poll it to act in
// the middle of a tool exchange.
bool anyExecuting(const ChatState& state)
{
    for (const MessageEntity& message : state.messages)
        for (const ToolCallEntity& call : message.toolCalls())
            if (call.isExecuting())
                return true;
    return false;
}

// Lists the stored conversation entries without their companion keys: a key ending in "_timestamp"
// is skipped, so one saved conversation counts once.
QStringList storedConversations()
{
    QStringList out;
    for (const QString& key : serviceLocator().get<StorageService>().keys())
        if (key.startsWith(QStringLiteral("cache_conversation_")) && !key.endsWith(QStringLiteral("_timestamp")))
            out << key;
    return out;
}

// The contents turns of a request body as "role:kind" (kind = text, functionCall:<name>, functionResponse:<name>).
QStringList turns(const Json& body)
{
    // One entry is added per part, not per content turn, so a model turn with text and a call
    // gives two entries. A part without either function field counts as text, and a missing role
    // shows as "?".
    QStringList out;
    for (const Json& content : body["contents"]) {
        for (const Json& part : content["parts"]) {
            QString kind = QStringLiteral("text");
            if (part.contains("functionCall"))
                kind = QStringLiteral("functionCall:") + QString::fromStdString(part["functionCall"]["name"].get<std::string>());
            else if (part.contains("functionResponse"))
                kind = QStringLiteral("functionResponse:") + QString::fromStdString(part["functionResponse"]["name"].get<std::string>());
            out << QString::fromStdString(content.value("role", std::string("?"))) + QLatin1Char(':') + kind;
        }
    }
    return out;
}

}  // namespace

class TestChatEngine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void toolExchangeEndToEnd();
    void twoCallsThenAnotherRound();
    void blankTextSendsNothing();
    void failedReplyThenNormalSend();
    void talkModeReadsOnlyAnswersWithoutTools();
    void summaryGates_data();
    void summaryGates();
    void failingToolStillContinues();
    void busyDuringToolExchange();
    void stopDuringToolCallKeepsAndSaves();
    void stopDuringContinuationStream();
    void clearDuringToolExchangeLeavesNothing();
    void conversationIds();
    void demonstration();
    void followsTheSettingsHolder();
    void failedReplyShowsInItsBubble_data();
    void failedReplyShowsInItsBubble();
    void toolLoopStopsAfterItsRoundLimit();

private:
    // The notifier's callbacks refer to this test object, so the notifier must not outlive it.
    std::unique_ptr<ChatNotifier> makeNotifier();

    // Members are destroyed in reverse order, so the preferences folder outlasts the services that
    // were set up on it.
    std::unique_ptr<TempPreferencesFolder> m_folder;
    std::unique_ptr<MultiMcpService> m_mcp;
    std::unique_ptr<CacheService> m_cache;
    std::unique_ptr<ModelApiFixture> m_api;
    std::unique_ptr<SummaryDataSource> m_summaries;
    std::shared_ptr<ChatRepositoryImpl> m_repository;
    // The notifier's callback copies this whenever it asks for settings, so a test can change it
    // between two sends on the same notifier.
    SummarySettingsEntity m_settings;
    QStringList m_events;  // read-outs and summaries in order
    QStringList m_stoppedReadOuts;
};

#ifndef Q_MOC_RUN

void TestChatEngine::initTestCase()
{
    serviceLocator().get<LoggerService>().setConsoleEnabled(false);
    // Stops early with a useful message. Without the script, the connection below would fail in a
    // way that hides the cause.
    QVERIFY2(QFile::exists(everythingServerScript()), "run scripts/setup.sh: the npm packages are missing");
    m_folder = std::make_unique<TempPreferencesFolder>();
    serviceLocator().get<EnvironmentService>().loadFromText(QStringLiteral("MCP_SERVER_TIMEOUT=15000\nDEBUG_MODE=false\n"));
    awaitTask(serviceLocator().get<StorageService>().init());
    serviceLocator().get<SecureStorageService>().init(std::make_unique<FakeSecretStore>());
    awaitTask(serviceLocator().get<SettingsService>().init());
    m_mcp = std::make_unique<MultiMcpService>(serviceLocator().get<StorageService>(), serviceLocator().get<SecureStorageService>(),
                                              serviceLocator().get<SettingsService>(), serviceLocator().get<EnvironmentService>());
    awaitTask(m_mcp->loadConfiguration(QStringLiteral(R"({"servers": {"everything": {"transport": "stdio", "command": "node", "args": ["%1", "stdio"]}}})")
                                           .arg(everythingServerScript())));
    // Starting a node process can be slow, so this wait is allowed 60 seconds.
    awaitTask(m_mcp->connectToServer(QStringLiteral("everything")), 60000);
    QCOMPARE(m_mcp->connectedServers().size(), size_t(1));
    // The cache sits on the shared storage, so conversations saved by one test are still there for
    // the next.
    m_cache = std::make_unique<CacheService>(serviceLocator().get<StorageService>(), serviceLocator().get<LoggerService>());
}

void TestChatEngine::init()
{
    // The model and the backend get different keys, so the two can be told apart in a request.
    m_api = std::make_unique<ModelApiFixture>(QStringLiteral("model-key-9"), QStringLiteral("backend-key-8"));
    QVERIFY(m_api->start());
    m_summaries = std::make_unique<SummaryDataSource>(*m_api->http, m_api->keyReader(), serviceLocator().get<LoggerService>());
    // The cache and the MCP service are passed in from the shared set-up, while the data source
    // uses this test's own HTTP client. The repository therefore has to be rebuilt for each test.
    m_repository = std::make_shared<ChatRepositoryImpl>(
        std::make_unique<GeminiDataSource>(*m_api->http, m_api->keyReader(), serviceLocator().get<LoggerService>()), *m_cache,
        serviceLocator().get<LoggerService>(), *m_mcp, serviceLocator().get<SettingsService>());
    m_settings = SummarySettingsEntity{};
    m_settings.autoGenerateEnabled = false;  // summaries only where a test asks for them
    m_events.clear();
    m_stoppedReadOuts.clear();
}

void TestChatEngine::cleanup()
{
    // The fake server's own checks have to run while the fixture still exists. The repository and
    // the summary source are released next, because they were built on its HTTP client, and the
    // fixture goes last.
    m_api->verifyClean();
    m_repository.reset();
    m_summaries.reset();
    m_api.reset();
}

void TestChatEngine::cleanupTestCase()
{
    if (m_mcp)
        awaitTask(m_mcp->disconnectAll());
    m_mcp.reset();
}

// Wires a notifier to the real repository and to callbacks that capture this object. Settings are
// read at call time and not copied here, so changes made after construction still count.
std::unique_ptr<ChatNotifier> TestChatEngine::makeNotifier()
{
    ChatNotifier::Dependencies dependencies;
    dependencies.repository = m_repository;
    dependencies.readSummarySettings = [this]() -> QCoro::Task<SummarySettingsEntity> { co_return m_settings; };
    dependencies.generateSummary = [this](QString text, SummarySettingsEntity settings) -> QCoro::Task<QString> {
        // Logged before the request is awaited, so the list shows when a summary was asked for,
        // not when it finished.
        m_events << QStringLiteral("summary:") + text;
        co_return co_await m_summaries->generateSummary(std::move(text), std::move(settings));
    };
    // Just records the text: no audio is produced, and the second argument is ignored.
    dependencies.autoSmartRead = [this](QString text, QString) -> QCoro::Task<> {
        m_events << QStringLiteral("read:") + text;
        co_return;
    };
    // Appends the whole id list, so the order in which ids were passed is kept.
    dependencies.stopReadOut = [this](const QStringList& ids) { m_stoppedReadOuts << ids; };
    return std::make_unique<ChatNotifier>(std::move(dependencies));
}

void TestChatEngine::toolExchangeEndToEnd()
{
    m_settings.autoGenerateEnabled = true;
    // The replies are used in this order: the tool call, the continuation in two pieces, and the
    // summary as a plain JSON answer instead of a stream.
    m_api->fake->enqueue(callReply(QString(), QStringLiteral("echo"), object(R"({"message": "ping"})")));
    m_api->fake->enqueue(textReply({QStringLiteral("The server "), QStringLiteral("said ping.")}));
    m_api->fake->enqueue(FakeGeminiReply::json(200, FakeGeminiServer::candidateReply(QStringLiteral("It echoed ping."))));
    auto notifier = makeNotifier();
    // Every change of the flag is recorded, so a short gap between the tool call and the
    // continuation would show up as an extra false.
    QList<bool> streamingSeen;
    connect(notifier.get(), &ChatNotifier::isStreamingChanged, this, [&] { streamingSeen << notifier->isStreaming(); });
    QSignalSpy resets(notifier->messageModel(), &QAbstractItemModel::modelReset);
    QSignalSpy rowChanges(notifier->messageModel(), &QAbstractItemModel::dataChanged);

    awaitTask(notifier->sendMessageStreaming(QStringLiteral("  Echo ping please  ")));
    // Saving is not part of the awaited exchange, so a test that looks at stored data or the
    // conversation id has to wait for it as well.
    awaitTask(notifier->waitForSaves());

    const ChatState& state = notifier->state();
    // One question grows into five messages: the call, its results, the final answer and the
    // summary each get their own.
    QCOMPARE(roles(state.messages), (QStringList{"user", "assistant", "tool", "assistant", "summary"}));
    QCOMPARE(state.messages[0].content(), QStringLiteral("Echo ping please"));
    // A first reply without text gets this placeholder. The request check further down shows that
    // it is not sent to the model.
    QCOMPARE(state.messages[1].content(), QStringLiteral("Calling tools..."));
    // value(0) returns a default call when the list is empty, so a missing call fails the
    // comparisons instead of reading past the end.
    const ToolCallEntity call = state.messages[1].toolCalls().value(0);
    QCOMPARE(call.name(), QStringLiteral("echo"));
    QCOMPARE(call.result(), std::optional<QString>(QStringLiteral("Echo: ping")));
    QVERIFY(!call.isExecuting());
    QCOMPARE(state.messages[2].content(), QStringLiteral("Function results: echo"));
    // The result is held in two places, on the reply that asked and on the tool message, and both
    // must agree.
    QCOMPARE(state.messages[2].toolCalls().value(0).result(), call.result());
    QCOMPARE(state.messages[3].content(), QStringLiteral("The server said ping."));
    QCOMPARE(state.messages[4].content(), QStringLiteral("It echoed ping."));
    QCOMPARE(state.messages[4].parentMessageId(), std::optional<QString>(state.messages[3].id()));
    QVERIFY(state.messages[4].isAutoGenerated());
    QVERIFY(!state.isStreaming && !state.isGeneratingSummary && !state.error);
    for (const MessageEntity& message : state.messages)
        QVERIFY(!message.isStreaming());
    // Busy from the send to the final answer, without a gap while the tool ran.
    const qsizetype firstFalse = streamingSeen.indexOf(false, streamingSeen.indexOf(true));
    // An index above zero means that a true came before the first false. For [true, false] the
    // index is 1 and the rest holds no further true; [true, false, true, false] would fail the
    // next check.
    QVERIFY(firstFalse > 0);
    QVERIFY(!streamingSeen.mid(firstFalse).contains(true));
    // The list has no "read:" entry, because this answer came after tools.
    QCOMPARE(m_events, (QStringList{QStringLiteral("summary:The server said ping.")}));

    // The first request offers the server's tools; the continuation answers the call right after it.
    const QList<Json> bodies = m_api->fake->bodies();
    QCOMPARE(bodies.size(), 3);
    bool offersEcho = false;
    for (const Json& declaration : bodies[0]["tools"][0]["functionDeclarations"])
        offersEcho = offersEcho || declaration["name"] == "echo";
    QVERIFY(offersEcho);
    // The model turn holds the call alone, without the placeholder text, and the function turn
    // follows it directly.
    QCOMPARE(turns(bodies[1]), (QStringList{"user:text", "model:functionCall:echo", "function:functionResponse:echo"}));
    QCOMPARE(bodies[1]["contents"][2]["parts"][0]["functionResponse"]["response"].dump().find("Echo: ping") != std::string::npos, true);

    // Saved under the conversation id, and it loads back equal.
    QVERIFY(state.currentConversationId);
    // The comparison covers whole messages, so every field that takes part in equality has to
    // survive being stored.
    const auto loaded = awaitTask(m_repository->loadConversation(*state.currentConversationId));
    QVERIFY(loaded.isSuccess());
    QCOMPARE(loaded.value(), state.messages);
    // The list model follows the state row by row: pieces change their row, nothing resets the list.
    QCOMPARE(notifier->messageModel()->rowCount(), 5);
    QCOMPARE(resets.count(), 0);
    // At least three row updates are required, a lower bound that allows for extra ones.
    QVERIFY(rowChanges.count() >= 3);
    const MessageListModel* model = notifier->messageModel();
    QCOMPARE(model->data(model->index(3), MessageListModel::ContentRole).toString(), QStringLiteral("The server said ping."));
}

void TestChatEngine::twoCallsThenAnotherRound()
{
    // Puts two calls into one event by taking the part out of a second payload and appending it to
    // the first, so the model asks for both tools in the same reply.
    Json first = FakeGeminiServer::functionCallPayload(QStringLiteral("echo"), object(R"({"message": "one"})"));
    first["candidates"][0]["content"]["parts"].push_back(
        FakeGeminiServer::functionCallPayload(QStringLiteral("get-sum"), object(R"({"a": 1, "b": 2})"))["candidates"][0]["content"]["parts"][0]);
    m_api->fake->enqueue(FakeGeminiReply::events({first}));
    m_api->fake->enqueue(callReply(QString(), QStringLiteral("echo"), object(R"({"message": "two"})")));
    m_api->fake->enqueue(textReply({QStringLiteral("Both done.")}));
    auto notifier = makeNotifier();
    awaitTask(notifier->sendMessageStreaming(QStringLiteral("Do both")));
    awaitTask(notifier->waitForSaves());
    const ChatState& state = notifier->state();
    QCOMPARE(roles(state.messages), (QStringList{"user", "assistant", "tool", "assistant", "tool", "assistant"}));
    // The results of both calls share one tool message, with the names joined in the order they
    // were called.
    QCOMPARE(state.messages[2].content(), QStringLiteral("Function results: echo, get-sum"));
    QCOMPARE(state.messages[2].toolCalls().size(), 2);
    // A reply after tools that holds only tool calls has no placeholder text.
    QCOMPARE(state.messages[3].content(), QString());
    QCOMPARE(state.messages[3].toolCalls().value(0).result(), std::optional<QString>(QStringLiteral("Echo: two")));
    QCOMPARE(state.messages[4].content(), QStringLiteral("Function results: echo"));
    QCOMPARE(state.messages[5].content(), QStringLiteral("Both done."));
    QVERIFY(!state.isStreaming);
    // Three requests, not four: both results of the first round travel in a single continuation.
    QCOMPARE(m_api->fake->requests().size(), 3);
    QCOMPARE(awaitTask(m_repository->loadConversation(*state.currentConversationId)).value(), state.messages);
}

void TestChatEngine::blankTextSendsNothing()
{
    auto notifier = makeNotifier();
    // The capture has to exist before the send, or the warning would be missed.
    LogCapture logs;
    // Spaces, a newline and a tab together show that all of this whitespace counts as blank.
    awaitTask(notifier->sendMessageStreaming(QStringLiteral(" \n\t ")));
    QVERIFY(notifier->state().messages.isEmpty());
    QVERIFY(m_api->fake->requests().isEmpty());
    QVERIFY(logs.contains(QStringLiteral("⚠️ Empty message, aborting")));
}

void TestChatEngine::failedReplyThenNormalSend()
{
    m_api->fake->enqueue(FakeGeminiReply::apiError(503, QStringLiteral("The model is overloaded")));
    auto notifier = makeNotifier();
    awaitTask(notifier->sendMessageStreaming(QStringLiteral("First")));
    QVERIFY(!notifier->isStreaming());
    // The server's own wording must reach the user, possibly inside a longer text, hence
    // contains().
    QVERIFY(notifier->errorText().contains(QStringLiteral("The model is overloaded")));
    QCOMPARE(roles(notifier->state().messages), (QStringList{"user", "assistant"}));
    QVERIFY(!notifier->state().messages.value(1).isStreaming());
    awaitTask(notifier->waitForSaves());
    QVERIFY(!notifier->state().currentConversationId);  // a failed first reply is not saved

    m_settings.autoGenerateEnabled = true;
    // This reply has text as well as a call, so its text is kept, including the trailing space,
    // and no placeholder appears.
    m_api->fake->enqueue(callReply(QStringLiteral("Checking. "), QStringLiteral("get-sum"), object(R"({"a": 2, "b": 3})")));
    m_api->fake->enqueue(textReply({QStringLiteral("It is 5.")}));
    m_api->fake->enqueue(FakeGeminiReply::json(200, FakeGeminiServer::candidateReply(QStringLiteral("Five."))));
    awaitTask(notifier->sendMessageStreaming(QStringLiteral("Second")));
    awaitTask(notifier->waitForSaves());
    QVERIFY(!notifier->hasError());
    // The failed pair stays in the visible list, and the second exchange is added after it.
    QCOMPARE(roles(notifier->state().messages), (QStringList{"user", "assistant", "user", "assistant", "tool", "assistant", "summary"}));
    QCOMPARE(notifier->state().messages[3].content(), QStringLiteral("Checking. "));
    // The server adds 2 and 3, so a 5 in the result shows that the arguments arrived. An absent
    // result becomes an empty string and fails the check.
    QVERIFY(notifier->state().messages[3].toolCalls().value(0).result().value_or(QString()).contains(QStringLiteral("5")));
    QVERIFY(notifier->state().currentConversationId);
}

void TestChatEngine::talkModeReadsOnlyAnswersWithoutTools()
{
    m_settings.autoGenerateEnabled = true;
    // Five replies serve two sends: an answer and its summary for the first, then a call, an
    // answer and a summary for the second.
    m_api->fake->enqueue(textReply({QStringLiteral("Plain answer.")}));
    m_api->fake->enqueue(FakeGeminiReply::json(200, FakeGeminiServer::candidateReply(QStringLiteral("Short."))));
    m_api->fake->enqueue(callReply(QString(), QStringLiteral("echo"), object(R"({"message": "x"})")));
    m_api->fake->enqueue(textReply({QStringLiteral("After tools.")}));
    m_api->fake->enqueue(FakeGeminiReply::json(200, FakeGeminiServer::candidateReply(QStringLiteral("Brief."))));
    auto notifier = makeNotifier();
    awaitTask(notifier->sendMessageStreaming(QStringLiteral("One")));
    awaitTask(notifier->sendMessageStreaming(QStringLiteral("Two")));
    // Read aloud before its summary; the answer after tools is summarised but not read.
    QCOMPARE(m_events, (QStringList{QStringLiteral("read:Plain answer."), QStringLiteral("summary:Plain answer."),
                                    QStringLiteral("summary:After tools.")}));
    awaitTask(notifier->waitForSaves());
}

void TestChatEngine::summaryGates_data()
{
    QTest::addColumn<bool>("show");
    QTest::addColumn<bool>("autoGenerate");
    QTest::addColumn<QString>("summaryText");
    QTest::addColumn<bool>("expectSummary");
    QTest::newRow("on") << true << true << QStringLiteral("Sum.") << true;
    QTest::newRow("hidden") << false << true << QStringLiteral("Sum.") << false;
    QTest::newRow("auto off") << true << false << QStringLiteral("Sum.") << false;
    // With both settings on the summary is still requested, but a blank answer must not become a
    // message.
    QTest::newRow("empty summary") << true << true << QStringLiteral(" ") << false;
}

void TestChatEngine::summaryGates()
{
    QFETCH(bool, show);
    QFETCH(bool, autoGenerate);
    QFETCH(QString, summaryText);
    QFETCH(bool, expectSummary);
    m_settings.showSummaries = show;
    m_settings.autoGenerateEnabled = autoGenerate;
    m_api->fake->enqueue(textReply({QStringLiteral("Answer.")}));
    // The second reply is queued just for the rows in which a summary request is expected, so the
    // queue matches the request count checked at the end.
    if (show && autoGenerate)
        m_api->fake->enqueue(FakeGeminiReply::json(200, FakeGeminiServer::candidateReply(summaryText)));
    auto notifier = makeNotifier();
    awaitTask(notifier->sendMessageStreaming(QStringLiteral("Q")));
    awaitTask(notifier->waitForSaves());
    QCOMPARE(roles(notifier->state().messages).contains(QStringLiteral("summary")), expectSummary);
    QVERIFY(!notifier->isGeneratingSummary());
    // "empty summary" expects 2 requests although no summary appears; "hidden" and "auto off"
    // expect 1, because the settings stop the request itself.
    QCOMPARE(m_api->fake->requests().size(), show && autoGenerate ? 2 : 1);
}

void TestChatEngine::failingToolStillContinues()
{
    // The MCP server has no tool of this name, so the call must end with an error. That error is
    // still passed to the model, which gets its second request and answers.
    m_api->fake->enqueue(callReply(QString(), QStringLiteral("no-such-tool"), object(R"({})")));
    m_api->fake->enqueue(textReply({QStringLiteral("That tool is missing.")}));
    auto notifier = makeNotifier();
    awaitTask(notifier->sendMessageStreaming(QStringLiteral("Use it")));
    awaitTask(notifier->waitForSaves());
    const ChatState& state = notifier->state();
    QCOMPARE(roles(state.messages), (QStringList{"user", "assistant", "tool", "assistant"}));
    const ToolCallEntity call = state.messages[1].toolCalls().value(0);
    // Error and result exclude each other here: a failed call must not also hold a result.
    QVERIFY(call.error().has_value());
    QVERIFY(!call.result());
    QCOMPARE(state.messages[3].content(), QStringLiteral("That tool is missing."));
    QCOMPARE(m_api->fake->requests().size(), 2);
}

void TestChatEngine::busyDuringToolExchange()
{
    m_api->fake->enqueue(callReply(QString(), QStringLiteral("trigger-long-running-operation"), object(R"({"duration": 1, "steps": 1})")));
    m_api->fake->enqueue(textReply({QStringLiteral("Done.")}));
    auto notifier = makeNotifier();
    // The exchange is started but not awaited, so the test can act while the tool runs. The task
    // is kept and awaited later, so the exchange finishes before the notifier is destroyed.
    QCoro::Task<> exchange = notifier->sendMessageStreaming(QStringLiteral("Run it"));
    QTRY_VERIFY_WITH_TIMEOUT(anyExecuting(notifier->state()), 10000);
    QVERIFY(notifier->isStreaming());
    LogCapture logs;
    notifier->send(QStringLiteral("Meanwhile?"));  // what the screen's input calls
    // The log is checked right after send() with no waiting, so the refusal has to happen inside
    // the call.
    QVERIFY(logs.contains(QStringLiteral("⚠️ A reply is still in progress - message not sent")));
    awaitTask(std::move(exchange));
    awaitTask(notifier->waitForSaves());
    QCOMPARE(roles(notifier->state().messages), (QStringList{"user", "assistant", "tool", "assistant"}));
    QCOMPARE(notifier->state().messages[3].content(), QStringLiteral("Done."));
    // Two requests, for the call and the continuation, show that the refused text was neither sent
    // nor queued for later.
    QCOMPARE(m_api->fake->requests().size(), 2);
}

void TestChatEngine::stopDuringToolCallKeepsAndSaves()
{
    m_api->fake->enqueue(callReply(QStringLiteral("Let me check. "), QStringLiteral("trigger-long-running-operation"),
                                   object(R"({"duration": 1, "steps": 1})")));
    auto notifier = makeNotifier();
    QCoro::Task<> exchange = notifier->sendMessageStreaming(QStringLiteral("Slow one"));
    QTRY_VERIFY_WITH_TIMEOUT(anyExecuting(notifier->state()), 10000);
    notifier->stopGeneration();
    // Both checks come before the exchange is awaited, so stopping has to clear the busy state at
    // once and not when the tool answers.
    QVERIFY(!notifier->isStreaming());
    QVERIFY(!anyExecuting(notifier->state()));
    awaitTask(std::move(exchange));  // the call's answer arrives and is dropped
    awaitTask(notifier->waitForSaves());
    const ChatState& state = notifier->state();
    QCOMPARE(roles(state.messages), (QStringList{"user", "assistant"}));
    // The text received before the stop is kept, with its trailing space, and the call stays in
    // the message without a result.
    QCOMPARE(state.messages[1].content(), QStringLiteral("Let me check. "));
    QVERIFY(!state.messages[1].toolCalls().value(0).result());
    QCOMPARE(m_api->fake->requests().size(), 1);  // no continuation
    const auto loaded = awaitTask(m_repository->loadConversation(*state.currentConversationId));
    QCOMPARE(loaded.value(), state.messages);
}

void TestChatEngine::stopDuringContinuationStream()
{
    m_settings.autoGenerateEnabled = true;
    m_api->fake->enqueue(callReply(QString(), QStringLiteral("echo"), object(R"({"message": "a"})")));
    // The stream sends one event and is then left open, so the reply stays unfinished until the
    // test stops it.
    m_api->fake->enqueue(FakeGeminiReply::stream().writeEvent(FakeGeminiServer::textPayload(QStringLiteral("Partial"))));
    auto notifier = makeNotifier();
    QCoro::Task<> exchange = notifier->sendMessageStreaming(QStringLiteral("Go"));
    // Index 3 is the continuation's reply. Until it exists, value(3) yields a default message, so
    // polling is possible from the start.
    QTRY_COMPARE_WITH_TIMEOUT(notifier->state().messages.value(3).content(), QStringLiteral("Partial"), 10000);
    notifier->stopGeneration();
    awaitTask(std::move(exchange));
    awaitTask(notifier->waitForSaves());
    const ChatState& state = notifier->state();
    QCOMPARE(roles(state.messages), (QStringList{"user", "assistant", "tool", "assistant"}));
    QCOMPARE(state.messages[3].content(), QStringLiteral("Partial"));
    QVERIFY(!state.messages[3].isStreaming() && !state.isStreaming);
    QVERIFY(m_events.isEmpty());  // no summary of a stopped reply
    QCOMPARE(awaitTask(m_repository->loadConversation(*state.currentConversationId)).value(), state.messages);
    // Stopping must also close the HTTP connection. Closing takes a moment, so the count is
    // polled.
    QTRY_COMPARE(m_api->fake->openConnections(), 0);
}

void TestChatEngine::clearDuringToolExchangeLeavesNothing()
{
    awaitTask(m_cache->remove(QStringLiteral("unused")));
    // Storage is shared by all tests, so earlier conversations are removed first. Otherwise the
    // later check for an empty list would see them.
    for (const QString& key : storedConversations())
        awaitTask(serviceLocator().get<StorageService>().remove(key));
    m_api->fake->enqueue(callReply(QStringLiteral("Working. "), QStringLiteral("trigger-long-running-operation"),
                                   object(R"({"duration": 1, "steps": 1})")));
    auto notifier = makeNotifier();
    QCoro::Task<> exchange = notifier->sendMessageStreaming(QStringLiteral("Then forget it"));
    QTRY_VERIFY_WITH_TIMEOUT(anyExecuting(notifier->state()), 10000);
    // The ids are copied before clearing, because the messages that hold them are about to
    // disappear.
    const QStringList ids{notifier->state().messages[0].id(), notifier->state().messages[1].id()};
    notifier->clearConversation();
    // The state must equal a new one immediately. It is compared again after the tool's late
    // answer, which must not bring anything back.
    QCOMPARE(notifier->state(), ChatState{});
    QCOMPARE(notifier->messageModel()->rowCount(), 0);
    awaitTask(std::move(exchange));
    awaitTask(notifier->waitForSaves());
    QCOMPARE(notifier->state(), ChatState{});
    QCOMPARE(storedConversations(), QStringList());
    QCOMPARE(m_api->fake->requests().size(), 1);  // the tool's answer was never sent on
    QVERIFY(m_events.isEmpty());
    // Clearing must stop read-outs for both messages, the question included, in conversation
    // order.
    QCOMPARE(m_stoppedReadOuts, ids);
}

void TestChatEngine::conversationIds()
{
    auto notifier = makeNotifier();
    // Delete with nothing saved only clears.
    awaitTask(notifier->deleteConversation());
    QCOMPARE(notifier->state(), ChatState{});

    m_api->fake->enqueue(textReply({QStringLiteral("A")}));
    m_api->fake->enqueue(textReply({QStringLiteral("B")}));
    awaitTask(notifier->sendMessageStreaming(QStringLiteral("1")));
    awaitTask(notifier->waitForSaves());
    // The id is missing until something has been saved, so it is read after the saves.
    const QString first = notifier->currentConversationId();
    QVERIFY(!first.isEmpty());
    awaitTask(notifier->sendMessageStreaming(QStringLiteral("2")));
    awaitTask(notifier->waitForSaves());
    QCOMPARE(notifier->currentConversationId(), first);
    // Two sends under the same id give four messages, a question and an answer each, so the second
    // save extends the first.
    QCOMPARE(awaitTask(m_repository->loadConversation(first)).value().size(), 4);

    awaitTask(notifier->deleteConversation());
    QVERIFY(notifier->state().messages.isEmpty());
    // Loading a deleted conversation gives an empty list and not a failure.
    QVERIFY(awaitTask(m_repository->loadConversation(first)).value().isEmpty());
    m_api->fake->enqueue(textReply({QStringLiteral("C")}));
    awaitTask(notifier->sendMessageStreaming(QStringLiteral("3")));
    awaitTask(notifier->waitForSaves());
    QVERIFY(!notifier->currentConversationId().isEmpty());
    // A send after deletion must start a new conversation and not write to the deleted id again.
    QVERIFY(notifier->currentConversationId() != first);
}

void TestChatEngine::demonstration()
{
    auto notifier = makeNotifier();
    // The demonstration builds its messages locally: the checks below expect no request to the
    // model and no saved conversation.
    awaitTask(notifier->testToolCall(), 10000);
    const ChatState& state = notifier->state();
    QCOMPARE(roles(state.messages), (QStringList{"assistant", "assistant"}));
    const ToolCallEntity call = state.messages[0].toolCalls().value(0);
    QCOMPARE(call.id(), QStringLiteral("test_call_1"));
    QCOMPARE(call.name(), QStringLiteral("search_files"));
    QVERIFY(!call.isExecuting());
    QVERIFY(call.result().value_or(QString()).startsWith(QStringLiteral("Found 3 files:\n1. ")));
    QVERIFY(m_api->fake->requests().isEmpty());
    QVERIFY(!state.currentConversationId);
}

void TestChatEngine::followsTheSettingsHolder()
{
    auto notifier = makeNotifier();
    SummarySettingsNotifier settings(serviceLocator().get<StorageService>(), serviceLocator().get<LoggerService>());
    // Waits until the settings have loaded, so the notifier is attached to real values.
    awaitTask(settings.future());
    notifier->setSummarySettingsSource(&settings);
    SummarySettingsEntity changed = awaitTask(settings.future());
    changed.style = SummaryStyle::technical;
    LogCapture logs;
    awaitTask(settings.updateSettings(changed));
    // Read directly after the update, without polling, so the notifier must have followed by the
    // time updateSettings finishes.
    QCOMPARE(notifier->state().summarySettings.style, SummaryStyle::technical);
    QVERIFY(logs.contains(QStringLiteral("Summary settings synchronized: style=technical, dialect=English (US), enabled=true")));
    // The settings were written to the shared storage, so they are put back for tests that run
    // later.
    awaitTask(settings.resetToDefaults());
}

namespace {

// The kinds of failure a model reply can have in the data rows. They travel through the test table
// as int and are cast back, which avoids registering the enum as a meta type.
enum class Failing { keyRejected, refused, serverError, connectionDropped, noFinishReason };

// A loopback address where nothing listens.
QString refusingUrl()
{
    // Lets the system pick a free port, notes it and closes the socket, so a connection there is
    // refused. The port has to be read before close(), after which serverPort() returns 0.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

}  // namespace

void TestChatEngine::failedReplyShowsInItsBubble_data()
{
    QTest::addColumn<bool>("afterTools");
    QTest::addColumn<int>("failing");
    QTest::addColumn<QString>("expectedError");  // empty: any text
    // The part of the reply that must still be shown. It is empty where the failure comes before
    // any text.
    QTest::addColumn<QString>("keptText");
    const QString cutOff = ChatRepositoryImpl::cutOffText();
    // Five failures in two positions give ten rows. "after tools: HTTP 500" fails the request that
    // follows a tool call, and "first reply: HTTP 500" fails the very first one.
    for (const bool afterTools : {false, true}) {
        const char* when = afterTools ? "after tools: " : "first reply: ";
        QTest::addRow("%skey rejected", when) << afterTools << int(Failing::keyRejected)
                                              << QStringLiteral("API key not valid. Please pass a valid API key.") << QString();
        QTest::addRow("%sconnection refused", when) << afterTools << int(Failing::refused) << QString() << QString();
        QTest::addRow("%sHTTP 500", when) << afterTools << int(Failing::serverError)
                                          << QStringLiteral("Internal error encountered.") << QString();
        QTest::addRow("%sconnection dropped mid-reply", when)
            << afterTools << int(Failing::connectionDropped) << QString() << QStringLiteral("Half of the ");
        QTest::addRow("%sstream ends without a finish reason", when)
            << afterTools << int(Failing::noFinishReason) << cutOff << QStringLiteral("Half of the ");
    }
}

// A failed reply carries its failure as its own error (its bubble shows the error box), is neither
// summarised nor sent back to the model, and the next send works normally.
void TestChatEngine::failedReplyShowsInItsBubble()
{
    QFETCH(bool, afterTools);
    QFETCH(int, failing);
    QFETCH(QString, expectedError);
    QFETCH(QString, keptText);
    m_settings.autoGenerateEnabled = true;
    auto notifier = makeNotifier();
    const auto kind = static_cast<Failing>(failing);
    // Queued ahead of the failing reply, so the first request succeeds and the failure hits the
    // continuation.
    if (afterTools)
        m_api->fake->enqueue(callReply(QString(), QStringLiteral("echo"), object(R"({"message": "x"})")));
    const QString refused = refusingUrl();
    switch (kind) {
    case Failing::keyRejected:
        // The text contains no key, which lets the check further down tell whether the notifier's
        // error leaks one.
        m_api->fake->enqueue(FakeGeminiReply::apiError(400, QStringLiteral("API key not valid. Please pass a valid API key.")));
        break;
    case Failing::serverError:
        m_api->fake->enqueue(FakeGeminiReply::apiError(500, QStringLiteral("Internal error encountered.")));
        break;
    case Failing::connectionDropped:
        // One full event arrives, then half of a data line, then the connection closes. The pauses
        // separate the steps, so the complete text is received before the break; the broken line
        // must add nothing to it.
        m_api->fake->enqueue(FakeGeminiReply::stream()
                                 .writeEvent(FakeGeminiServer::textPayload(QStringLiteral("Half of the ")))
                                 .delay(50)
                                 .write("data: {\"candi")
                                 .delay(50)
                                 .close());
        break;
    case Failing::noFinishReason:
        // Unlike the dropped connection, this stream ends properly. What marks it as cut off is
        // the missing finish reason.
        m_api->fake->enqueue(
            FakeGeminiReply::stream().writeEvent(FakeGeminiServer::textPayload(QStringLiteral("Half of the "))).end());
        break;
    case Failing::refused:
        // For the first reply the unreachable address can be set right away. After tools it would
        // also break the first request, so that case is handled below.
        if (!afterTools)
            GeminiApi::setEndpoint(GeminiApi::Endpoint::fromUrl(refused));
        break;
    }
    // After tools, the model host goes away while the tool runs.
    if (afterTools && kind == Failing::refused) {
        // The endpoint changes on the first row update that shows a running call. By then the
        // model's first reply has arrived, and the continuation has yet to be sent.
        connect(notifier->messageModel(), &QAbstractItemModel::dataChanged, this, [&] {
            if (anyExecuting(notifier->state()))
                GeminiApi::setEndpoint(GeminiApi::Endpoint::fromUrl(refused));
        });
    }

    awaitTask(notifier->sendMessageStreaming(QStringLiteral("Tell me")));
    awaitTask(notifier->waitForSaves());
    // The endpoint is global to the process, so it is restored here for the second send.
    GeminiApi::setEndpoint(GeminiApi::Endpoint::fromUrl(m_api->fake->baseUrl()));
    const ChatState& state = notifier->state();
    QCOMPARE(roles(state.messages), afterTools ? (QStringList{"user", "assistant", "tool", "assistant"})
                                               : (QStringList{"user", "assistant"}));
    const MessageEntity reply = state.messages.last();
    QVERIFY(reply.error().has_value());
    const QString error = *reply.error();
    qInfo("reply error: %s", qPrintable(error));
    // The wording of a connection failure depends on the platform, so those rows ask for any text
    // that is not blank.
    if (expectedError.isEmpty())
        QVERIFY(!error.trimmed().isEmpty());
    else
        QCOMPARE(error, expectedError);
    // Whatever the cause, the model key must not show up in a text displayed to the user.
    QVERIFY(!error.contains(m_api->modelKey));
    QCOMPARE(reply.content(), keptText);
    QVERIFY(!reply.isStreaming() && !state.isStreaming);
    // The same text appears both in the reply's own bubble and as the notifier's current error.
    QCOMPARE(notifier->errorText(), error);
    // What the bubble binds: the row's error and its flag.
    const MessageListModel* model = notifier->messageModel();
    // The failed reply is the last row, so its index is rowCount() - 1.
    const QModelIndex last = model->index(model->rowCount() - 1);
    QVERIFY(model->data(last, MessageListModel::HasErrorRole).toBool());
    QCOMPARE(model->data(last, MessageListModel::ErrorRole).toString(), error);
    QVERIFY(m_events.isEmpty());  // no summary of a failed reply
    // Saved when tools ran (the first reply's completion saves), not when the first reply failed.
    QCOMPARE(state.currentConversationId.has_value(), afterTools);

    // The next send works normally; the failed reply is not sent back as a turn.
    m_settings.autoGenerateEnabled = false;
    // The count differs between the rows, as a refused connection never reaches the fake server,
    // so the growth is compared and not a total.
    const qsizetype before = m_api->fake->bodies().size();
    m_api->fake->enqueue(textReply({QStringLiteral("Now it works.")}));
    awaitTask(notifier->sendMessageStreaming(QStringLiteral("Again")));
    awaitTask(notifier->waitForSaves());
    QVERIFY(!notifier->hasError());
    QCOMPARE(notifier->state().messages.last().content(), QStringLiteral("Now it works."));
    QVERIFY(!notifier->state().messages.last().error());
    QCOMPARE(m_api->fake->bodies().size(), before + 1);
    const Json next = m_api->fake->bodies().last();
    // The failed reply leaves no model turn. After a failed first reply two user turns therefore
    // follow each other, while after tools the completed call and its response are kept.
    QCOMPARE(turns(next), afterTools ? (QStringList{"user:text", "model:functionCall:echo", "function:functionResponse:echo", "user:text"})
                                     : (QStringList{"user:text", "user:text"}));
    // The kept half of the answer is for the reader alone and must not appear anywhere in the
    // request.
    QVERIFY(next.dump().find("Half of the") == std::string::npos);
}

// A model that never stops asking for tools is stopped after the fixed number of rounds; the reply
// that asked once more says so in its error box, and the conversation is saved.
void TestChatEngine::toolLoopStopsAfterItsRoundLimit()
{
    m_settings.autoGenerateEnabled = true;
    const int limit = ExchangeRunner::kMaxToolRounds;
    // The loop runs to limit inclusive: with 25 rounds the model is asked 26 times, once at the
    // start and once after each round.
    for (int i = 0; i <= limit; ++i)
        m_api->fake->enqueue(callReply(QString(), QStringLiteral("echo"), object(R"({"message": "again"})")));
    auto notifier = makeNotifier();
    // Every round calls the real tool server, so the wait is extended to 60 seconds.
    awaitTask(notifier->sendMessageStreaming(QStringLiteral("Loop")), 60000);
    awaitTask(notifier->waitForSaves());
    const ChatState& state = notifier->state();
    // The user message, the first reply, then per round a tool message and a new reply.
    QCOMPARE(state.messages.size(), 2 + 2 * limit);
    // 26 requests at a limit of 25: the last reply's call is not run, so no further continuation
    // is sent.
    QCOMPARE(m_api->fake->requests().size(), limit + 1);
    const MessageEntity last = state.messages.last();
    QCOMPARE(last.error(), std::optional<QString>(ExchangeRunner::toolRoundsExceededText()));
    // The number is written out here, so changing kMaxToolRounds means changing this line too.
    QVERIFY(last.error()->contains(QStringLiteral("25 rounds")));
    QCOMPARE(last.toolCalls().size(), 1);
    // The surplus call stays visible in the last reply, but it has no result and is not marked as
    // running, so its bubble does not look busy forever.
    QVERIFY(!last.toolCalls().value(0).result() && !last.toolCalls().value(0).isExecuting());
    QVERIFY(!state.isStreaming && !last.isStreaming());
    QCOMPARE(notifier->errorText(), *last.error());
    QVERIFY(m_events.isEmpty());
    QVERIFY(state.currentConversationId);
    QCOMPARE(awaitTask(m_repository->loadConversation(*state.currentConversationId)).value(), state.messages);
}

#endif

// These tests need an event loop but no window, so they run on a core application without a
// display.
QTEST_GUILESS_MAIN(TestChatEngine)
#include "test_chat_engine.moc"

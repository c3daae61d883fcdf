// The chat engine's own share of a tool exchange. A scripted three-round exchange (the model calls
// "echo" on the reference MCP server three times, then answers) runs against the fake model server
// on loopback; the repository is wrapped so the time spent waiting for the model and the tools is
// known, and the rest of the exchange's wall time is what the conversation holder itself adds.
//
//   build/bin/bench_chat_engine [exchanges]     (run from the source folder, after scripts/setup.sh)
#include "core/logging/logger_service.h"
#include "core/network/http_client.h"
#include "core/services/cache_service.h"
#include "core/services/environment_service.h"
#include "core/services/http_service.h"
#include "core/services/multi_mcp_service.h"
#include "core/services/secure_storage_service.h"
#include "core/services/service_locator.h"
#include "core/services/settings_service.h"
#include "core/services/storage_service.h"
#include "core/app_paths.h"
#include "core/utils/fire_and_forget.h"
#include "fake_gemini_server.h"
#include "fake_secret_store.h"
#include "features/chat/data/datasources/gemini_api.h"
#include "features/chat/data/datasources/gemini_data_source.h"
#include "features/chat/data/repositories/chat_repository_impl.h"
#include "features/chat/presentation/chat_notifier.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

using namespace zarn;
using namespace zarn::test;

namespace {

// Measures by subtraction: the wall time of an exchange minus the waits that TimedRepository adds
// up is what the chat holder spent itself. Control starts in main, which posts run into the event
// loop; run brings up the shared services in a temporary data folder, starts the tool server as a
// child process and puts the timed wrapper between ChatNotifier and the real repository. Each pass
// then queues its scripted replies, zeroes the wait counter, sends one message and waits for the
// saves before reading the clock. The counter is shared by the wrapper and the streams it hands
// out, so it must be reset between exchanges.
constexpr int kRounds = 3;

// Forwards to the real repository and adds up the time spent waiting on it.
class TimedRepository : public ChatRepository {
public:
    explicit TimedRepository(std::shared_ptr<ChatRepository> inner) : m_inner(std::move(inner)) {}

    // Total for the current exchange in nanoseconds. Only stream reads and tool calls add to it;
    // listing tools and saving pass through untimed, so their time stays in the engine's share.
    qint64 waitedNs = 0;

    class TimedStream : public ChatReplyStream {
    public:
        TimedStream(std::shared_ptr<ChatReplyStream> inner, qint64& waited) : m_inner(std::move(inner)), m_waited(waited) {}
        QCoro::Task<std::optional<Result<StreamChunkEntity>>> next() override
        {
            // The timer keeps running while the coroutine is suspended, so this is elapsed waiting
            // time, not CPU time, and includes any delay before the event loop resumes it.
            QElapsedTimer timer;
            timer.start();
            auto element = co_await m_inner->next();
            m_waited += timer.nsecsElapsed();
            co_return element;
        }
        void cancel() override { m_inner->cancel(); }

    private:
        std::shared_ptr<ChatReplyStream> m_inner;
        // Refers to the repository's own counter, so the repository must outlive every stream it
        // returned.
        qint64& m_waited;
    };

    std::shared_ptr<ChatReplyStream> sendMessageStream(QList<MessageEntity> history, QString message, AIProvider provider) override
    {
        return std::make_shared<TimedStream>(m_inner->sendMessageStream(std::move(history), std::move(message), provider), waitedNs);
    }
    QCoro::Task<Result<QList<Json>>> getAvailableMcpTools() override { return m_inner->getAvailableMcpTools(); }
    QCoro::Task<Result<ToolOutput>> invokeMcpTool(QString name, Json arguments) override
    {
        QElapsedTimer timer;
        timer.start();
        Result<ToolOutput> result = co_await m_inner->invokeMcpTool(std::move(name), std::move(arguments));
        waitedNs += timer.nsecsElapsed();
        co_return result;
    }
    QCoro::Task<VoidResult> saveConversation(QString id, QList<MessageEntity> messages) override
    {
        return m_inner->saveConversation(std::move(id), std::move(messages));
    }
    QCoro::Task<Result<QList<MessageEntity>>> loadConversation(QString id) override { return m_inner->loadConversation(std::move(id)); }
    QCoro::Task<VoidResult> deleteConversation(QString id) override { return m_inner->deleteConversation(std::move(id)); }
    QCoro::Task<Result<QString>> transcribeAudio(QByteArray wav) override { return m_inner->transcribeAudio(std::move(wav)); }

private:
    std::shared_ptr<ChatRepository> m_inner;
};

// Builds one scripted model reply holding both text and a tool call: round 2 gives the text
// "Checking (2). " and an echo of "round 2".
FakeGeminiReply callEcho(int round)
{
    Json args = Json::object();
    args["message"] = "round " + std::to_string(round);
    return FakeGeminiReply::events({FakeGeminiServer::textPayload(QStringLiteral("Checking (%1). ").arg(round)),
                                    FakeGeminiServer::functionCallPayload(QStringLiteral("echo"), args)});
}

// Takes a copy because it sorts. With an even count it picks the upper of the two middle values:
// 20 values give index 10, the eleventh smallest. An empty list gives 0.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

QCoro::Task<> run(int exchanges)
{
    // Declared first so that it is destroyed last: the folder is removed only after the other
    // locals of this coroutine are gone.
    QTemporaryDir folder;
    AppPaths::setDataFolderOverride(folder.path());
    serviceLocator().get<LoggerService>().setConsoleEnabled(false);
    serviceLocator().get<EnvironmentService>().loadFromText(QStringLiteral("MCP_SERVER_TIMEOUT=15000\nDEBUG_MODE=false\n"));
    co_await serviceLocator().get<StorageService>().init();
    serviceLocator().get<SecureStorageService>().init(std::make_unique<FakeSecretStore>());
    co_await serviceLocator().get<SettingsService>().init();

    const QString script = QDir::currentPath() + QStringLiteral("/node_modules/@modelcontextprotocol/server-everything/dist/index.js");
    if (!QFile::exists(script)) {
        std::fprintf(stderr, "run from the source folder after scripts/setup.sh (missing %s)\n", qPrintable(script));
        co_return;
    }
    MultiMcpService mcp(serviceLocator().get<StorageService>(), serviceLocator().get<SecureStorageService>(), serviceLocator().get<SettingsService>(),
                        serviceLocator().get<EnvironmentService>());
    co_await mcp.loadConfiguration(QStringLiteral(R"({"servers": {"e": {"transport": "stdio", "command": "node", "args": ["%1", "stdio"]}}})").arg(script));
    co_await mcp.connectToServer(QStringLiteral("e"));

    FakeGeminiServer fake;
    fake.listen();
    // The same key is returned by the callback given to GeminiDataSource below; the two must
    // match.
    fake.setApiKey(QStringLiteral("bench-key"));
    GeminiApi::setEndpoint(GeminiApi::Endpoint::fromUrl(fake.baseUrl()));
    HttpClient::Dependencies dependencies;
    dependencies.readSecret = [](const QString&) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    dependencies.debugLogging = [] { return false; };
    dependencies.environmentBackendUrl = [] { return QString(); };
    HttpService http;
    http.init(std::move(dependencies), fake.baseUrl());
    CacheService cache(serviceLocator().get<StorageService>(), serviceLocator().get<LoggerService>());
    auto inner = std::make_shared<ChatRepositoryImpl>(
        std::make_unique<GeminiDataSource>(http, []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("bench-key"); },
                                           serviceLocator().get<LoggerService>()),
        cache, serviceLocator().get<LoggerService>(), mcp, serviceLocator().get<SettingsService>());
    auto timed = std::make_shared<TimedRepository>(inner);
    ChatNotifier::Dependencies chat;
    chat.repository = timed;
    chat.readSummarySettings = []() -> QCoro::Task<SummarySettingsEntity> {
        SummarySettingsEntity settings;
        settings.autoGenerateEnabled = false;
        co_return settings;
    };
    ChatNotifier notifier(std::move(chat));

    std::vector<double> wallMs, engineMs;
    // With 20 exchanges the loop runs 21 times and records 20 results.
    for (int i = 0; i < exchanges + 1; ++i) {  // the first exchange warms up
        // Four replies are queued for each exchange: three that call the tool and one plain text
        // that ends the loop.
        for (int round = 1; round <= kRounds; ++round)
            fake.enqueue(callEcho(round));
        fake.enqueue(FakeGeminiReply::events({FakeGeminiServer::textPayload(QStringLiteral("All three rounds echoed."))}));
        timed->waitedNs = 0;
        QElapsedTimer wall;
        wall.start();
        co_await notifier.sendMessageStreaming(QStringLiteral("Echo three times"));
        // Waiting here keeps the saves inside the measured time and finishes them before the
        // conversation is cleared.
        co_await notifier.waitForSaves();
        const qint64 total = wall.nsecsElapsed();
        // Three rounds must leave 2 + 2 * 3 = 8 messages. Any other count means the exchange did
        // not follow the script, so its time would not be comparable and the run stops.
        if (notifier.state().messages.size() != 2 + 2 * kRounds) {
            std::fprintf(stderr, "unexpected exchange: %d messages\n", int(notifier.state().messages.size()));
            co_return;
        }
        // Each exchange must start from an empty conversation, or the message count above would no
        // longer hold and the history would grow from pass to pass.
        notifier.clearConversation();
        if (i == 0)
            continue;
        wallMs.push_back(total / 1e6 / kRounds);
        // For example, 30 ms in total with 24 ms waited gives 10 ms wall and 2 ms engine time per
        // round. The closing answer has no round of its own; its cost is spread over the three.
        engineMs.push_back((total - timed->waitedNs) / 1e6 / kRounds);
    }
    std::printf("chat engine, %d exchanges of %d tool rounds (fake model server + reference MCP server over stdio)\n",
                exchanges, kRounds);
    // Dereferencing max_element needs at least one value, which holds because main never passes
    // fewer than one exchange.
    std::printf("  per round, wall:                 median %.3f ms, max %.3f ms\n", median(wallMs),
                *std::max_element(wallMs.begin(), wallMs.end()));
    std::printf("  per round, added by the engine:  median %.3f ms, max %.3f ms\n", median(engineMs),
                *std::max_element(engineMs.begin(), engineMs.end()));
    co_await mcp.disconnectAll();
    AppPaths::clearDataFolderOverride();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Text that is not a number converts to 0 and, like a negative number, is raised to 1.
    const int exchanges = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 20;
    // Deferred until the event loop runs, since a quit issued before exec would have no effect and
    // the program would not end.
    QTimer::singleShot(0, &app, [exchanges] {
        // The count is passed as a parameter, not captured: parameters are copied into the
        // coroutine frame, while captures would die with the temporary lambda at the first
        // suspension.
        fireAndForget([](int count) -> QCoro::Task<> {
            co_await run(count);
            QCoreApplication::quit();
        }(exchanges));
    });
    return app.exec();
}

// Saving a long conversation: how long the interface thread is blocked. A conversation of 2,000
// messages (about 600 characters each, every fourth a reply with a tool call) is saved through the
// chat repository 100 times, back to back as a busy exchange would, while a 1 ms heartbeat timer on
// the interface thread records the longest gap between its ticks: the longest time the thread could
// not draw a frame. Each gap is measured twice: in wall time (which includes time the system gave to
// other processes, so it is noisy on a loaded machine) and in the interface thread's own CPU time
// (the work that thread did in that gap: what a save really costs it). Prints both, the wall time of
// the saves and the size of the stored file.
//
//   build/bin/bench_conversation_save [messages] [saves]
#include "core/app_paths.h"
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
#include "fake_secret_store.h"
#include "features/chat/data/datasources/gemini_data_source.h"
#include "features/chat/data/repositories/chat_repository_impl.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>

using namespace zarn;
using namespace zarn::test;

namespace {

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

struct Gaps {
    std::vector<double> values;
    double at(double fraction) const
    {
        if (values.empty())
            return 0;
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        return sorted[std::min(sorted.size() - 1, static_cast<size_t>(sorted.size() * fraction))];
    }
    double longest() const { return values.empty() ? 0 : *std::max_element(values.begin(), values.end()); }
};

QList<MessageEntity> conversation(int count)
{
    const QString words = QStringLiteral("The quick brown fox jumps over the lazy dog, then checks the weather and the news. ");
    QString body;
    while (body.size() < 600)
        body += words;
    QList<MessageEntity> messages;
    messages.reserve(count);
    const qint64 start = QDateTime::currentMSecsSinceEpoch() - count * 1000LL;
    for (int i = 0; i < count; ++i) {
        const bool reply = i % 2 == 1;
        QList<ToolCallEntity> calls;
        if (i % 4 == 3) {
            Json args = Json::object();
            args["message"] = "round " + std::to_string(i);
            calls << ToolCallEntity(QStringLiteral("c%1").arg(i), QStringLiteral("echo"), args, QStringLiteral("Echo: round %1").arg(i));
        }
        messages << MessageEntity(QStringLiteral("m%1").arg(i), QStringLiteral("%1 %2").arg(i).arg(body),
                                  reply ? MessageRole::assistant : MessageRole::user,
                                  QDateTime::fromMSecsSinceEpoch(start + i * 1000LL), std::nullopt, false, calls);
    }
    return messages;
}

QCoro::Task<> run(int count, int saves)
{
    QTemporaryDir folder;
    AppPaths::setDataFolderOverride(folder.path());
    serviceLocator().get<LoggerService>().setConsoleEnabled(false);
    serviceLocator().get<EnvironmentService>().loadFromText(QStringLiteral("DEBUG_MODE=false\n"));
    co_await serviceLocator().get<StorageService>().init();
    serviceLocator().get<SecureStorageService>().init(std::make_unique<FakeSecretStore>());
    co_await serviceLocator().get<SettingsService>().init();
    MultiMcpService mcp(serviceLocator().get<StorageService>(), serviceLocator().get<SecureStorageService>(), serviceLocator().get<SettingsService>(),
                        serviceLocator().get<EnvironmentService>());
    HttpClient::Dependencies dependencies;
    dependencies.readSecret = [](const QString&) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    dependencies.debugLogging = [] { return false; };
    dependencies.environmentBackendUrl = [] { return QString(); };
    HttpService http;
    http.init(std::move(dependencies), QStringLiteral("http://127.0.0.1:9"));
    CacheService cache(serviceLocator().get<StorageService>(), serviceLocator().get<LoggerService>());
    co_await cache.init();
    ChatRepositoryImpl repository(
        std::make_unique<GeminiDataSource>(http, []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; },
                                           serviceLocator().get<LoggerService>()),
        cache, serviceLocator().get<LoggerService>(), mcp, serviceLocator().get<SettingsService>());

    const QList<MessageEntity> messages = conversation(count);
    const QString id = QStringLiteral("bench");

    // The heartbeat: every gap between ticks longer than the timer's own period is time the
    // interface thread spent elsewhere.
    Gaps wallGaps;
    Gaps cpuGaps;
    QElapsedTimer sinceTick;
    double cpuAtTick = 0;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    heartbeat.setInterval(1);
    const auto tick = [&] {
        wallGaps.values.push_back(sinceTick.nsecsElapsed() / 1e6);
        sinceTick.restart();
        const double cpu = threadCpuMs();
        cpuGaps.values.push_back(cpu - cpuAtTick);
        cpuAtTick = cpu;
    };
    QObject::connect(&heartbeat, &QTimer::timeout, tick);

    // One save first, outside the measurement (first allocation of the folder and the file).
    co_await repository.saveConversation(id, messages);

    sinceTick.start();
    cpuAtTick = threadCpuMs();
    heartbeat.start();
    QElapsedTimer wall;
    wall.start();
    int failures = 0;
    for (int i = 0; i < saves; ++i) {
        // Every save also yields to the event loop once, as the chat does between two changes.
        const std::chrono::milliseconds none(0);
        co_await QCoro::sleepFor(none);
        const VoidResult saved = co_await repository.saveConversation(id, messages);
        if (saved.isFailure())
            ++failures;
    }
    const double wallMs = wall.nsecsElapsed() / 1e6;
    tick();
    heartbeat.stop();
    cache.waitForWrites();

    const qint64 bytes = QFileInfo(cache.entryPath(QStringLiteral("conversation_") + id)).size();
    std::printf("conversation: %d messages, stored file %.1f KB\n", count, bytes / 1024.0);
    std::printf("%d saves: wall %.0f ms (%.1f ms per save), failures %d\n", saves, wallMs, wallMs / saves, failures);
    std::printf("interface thread gaps between 1 ms heartbeat ticks (%zu ticks):\n", wallGaps.values.size());
    std::printf("  wall time: median %.2f ms, p99 %.2f ms, longest %.2f ms\n", wallGaps.at(0.5), wallGaps.at(0.99), wallGaps.longest());
    std::printf("  thread CPU time: median %.2f ms, p99 %.2f ms, longest %.2f ms\n", cpuGaps.at(0.5), cpuGaps.at(0.99), cpuGaps.longest());
    const double longest = cpuGaps.longest();
    std::printf("longest interface-thread block: %.2f ms of work (%s the 16 ms frame)\n", longest, longest <= 16.0 ? "within" : "OVER");
    AppPaths::clearDataFolderOverride();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    const int saves = argc > 2 ? std::max(1, std::atoi(argv[2])) : 100;
    QTimer::singleShot(0, [count, saves] {
        [](int c, int s) -> QCoro::Task<> {
            co_await run(c, s);
            QCoreApplication::quit();
        }(count, saves);
    });
    return app.exec();
}

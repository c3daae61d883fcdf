// Connecting MCP servers through the connection service: the time for one stdio reference server, then
// for N of them started at once (default 20), and their ratio (N at once / one; N means no overlap).
// Usage: mcp_connect_bench <path to server-everything dist/index.js> [servers]
#include "core/app_paths.h"
#include "core/logging/logger_service.h"
#include "core/services/environment_service.h"
#include "core/services/multi_mcp_service.h"
#include "core/services/secure_storage_service.h"
#include "core/services/service_locator.h"
#include "core/services/settings_service.h"
#include "core/services/storage_service.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <cstdio>

using namespace zarn;

namespace {

// Runs a task on a nested loop and rethrows its failure.
void run(QCoro::Task<> task)
{
    // The nested loop lets a plain function wait for a coroutine: the wrapper below awaits the
    // task, stores any exception and quits the loop.
    QEventLoop loop;
    bool done = false;
    std::exception_ptr failure;
    // The lambda has no captures on purpose. Coroutine parameters are copied into its frame, while
    // captures would live in the temporary closure, which is gone after this statement although
    // the coroutine may still be suspended.
    [](QCoro::Task<> inner, bool* finished, std::exception_ptr* error, QEventLoop* l) -> QCoro::Task<> {
        try {
            co_await std::move(inner);
        } catch (...) {
            *error = std::current_exception();
        }
        *finished = true;
        l->quit();
    }(std::move(task), &done, &failure, &loop);
    // QCoro tasks start at once, so the work may be finished already. Its quit() then came before
    // exec() and had no effect, and entering the loop would hang.
    if (!done)
        loop.exec();
    if (failure)
        std::rethrow_exception(failure);
}

// Starts a connection for each id before waiting for the first, so that their waiting times can
// overlap. It returns when the last one has ended, whether it succeeded or failed.
QCoro::Task<> connectAll(MultiMcpService* service, QStringList ids)
{
    int pending = ids.size();
    std::exception_ptr failure;
    QEventLoop loop;
    for (const QString& id : ids) {
        [](MultiMcpService* s, QString server, int* left, std::exception_ptr* error, QEventLoop* l) -> QCoro::Task<> {
            try {
                co_await s->connectToServer(server);
            } catch (...) {
                // Only the first failure is kept. The other connections still run to their end,
                // because the coroutines hold pointers to the local variables of this function.
                if (!*error)
                    *error = std::current_exception();
            }
            if (--*left == 0)
                l->quit();
        }(service, id, &pending, &failure, &loop);
    }
    // Nothing is pending when ids is empty or when each connection ended without suspending; the
    // loop would then never be told to quit.
    if (pending > 0)
        loop.exec();
    if (failure)
        std::rethrow_exception(failure);
    // The co_await above belongs to the inner lambda, so this co_return is what makes the function
    // itself a coroutine.
    co_return;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    serviceLocator().get<LoggerService>().setConsoleEnabled(false);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <server-everything dist/index.js> [servers]\n", argv[0]);
        return 2;
    }
    const QString script = QString::fromLocal8Bit(argv[1]);
    const int count = argc > 2 ? std::atoi(argv[2]) : 20;
    QTemporaryDir folder;
    // Set before the storage and settings services are initialised below; QTemporaryDir deletes
    // the folder when main returns.
    AppPaths::setDataFolderOverride(folder.path());
    serviceLocator().get<EnvironmentService>().loadFromText(QStringLiteral("MCP_SERVER_TIMEOUT=60000\n"));
    try {
        run(serviceLocator().get<StorageService>().init());
        run(serviceLocator().get<SettingsService>().init());
        MultiMcpService service(serviceLocator().get<StorageService>(), serviceLocator().get<SecureStorageService>(), serviceLocator().get<SettingsService>(),
                                serviceLocator().get<EnvironmentService>());
        Json servers = Json::object();
        QStringList ids;
        // The range includes count: s0 is for the single measurement and s1 to sN for the group.
        // With the default of 20 that makes 21 entries, 20 of them in ids.
        for (int i = 0; i <= count; ++i) {
            Json entry = Json::object();
            entry["transport"] = "stdio";
            entry["command"] = "node";
            entry["args"] = Json::array({script.toStdString(), "stdio"});
            const QString id = QStringLiteral("s%1").arg(i);
            servers[id.toStdString()] = entry;
            if (i > 0)
                ids << id;
        }
        Json document = Json::object();
        document["servers"] = servers;
        run(service.loadConfiguration(QString::fromStdString(document.dump())));

        QElapsedTimer timer;
        timer.start();
        run(service.connectToServer(QStringLiteral("s0")));
        const double oneMs = timer.nsecsElapsed() / 1e6;
        // Disconnecting s0 keeps it out of the connected count taken after the group run.
        run(service.disconnectAll());

        timer.restart();
        run(connectAll(&service, ids));
        const double allMs = timer.nsecsElapsed() / 1e6;
        // Counted outside the timed span but before disconnectAll, so that the output shows how
        // many connections were up.
        const size_t connected = service.connectedServers().size();
        run(service.disconnectAll());
        std::printf("one_ms=%.1f servers=%d all_at_once_ms=%.1f connected=%zu ratio=%.2f\n", oneMs, count, allMs,
                    connected, allMs / oneMs);
    } catch (...) {
        std::fprintf(stderr, "failed: %s\n", qPrintable(mcp::errorText(std::current_exception())));
        return 1;
    }
    return 0;
}

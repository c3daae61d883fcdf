// 1,000 sequential "echo" calls over stdio against the reference server with our client.
// Prints the time of the calls alone (after the handshake) in milliseconds.
// Usage: mcp_echo_bench <path to server-everything dist/index.js> [calls]
#include "core/logging/logger_service.h"
#include "core/mcp/mcp_client.h"
#include "core/services/service_locator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

using namespace zarn;
using namespace zarn::mcp;

// Runs the whole measurement and reports through status, then quits the application on both paths,
// since main waits in exec() for that.
static QCoro::Task<> run(QString script, int calls, int& status)
{
    try {
        StdioTransportSettings stdio;
        stdio.command = QStringLiteral("node");
        stdio.args = QStringList{script, QStringLiteral("stdio")};
        // g++ 12: no braced temporaries inside co_await.
        const McpClientSettings settings;
        const McpTransportSettings transport = stdio;
        auto client = co_await McpClient::connectWithRetry(settings, transport);
        Json arguments = Json::object();
        arguments["message"] = "hi";
        // Started after the connection is made, so launching node and the handshake are not part
        // of the result.
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < calls; ++i) {
            const McpCallToolResult result = co_await client->callTool(QStringLiteral("echo"), arguments);
            // Each answer is checked inside the timed span. A wrong one throws into the handler
            // below, so no timing is printed for a broken run.
            if (result.content.empty() || result.content[0].text() != QLatin1String("Echo: hi"))
                throw std::runtime_error("unexpected echo answer");
        }
        const double ms = timer.nsecsElapsed() / 1e6;
        // For example, 1000 calls in 250.0 ms print per_call_us=250.0.
        std::printf("zarn-client calls=%d total_ms=%.1f per_call_us=%.1f\n", calls, ms, ms * 1000.0 / calls);
        co_await client->disconnect();
        status = 0;
    } catch (...) {
        std::fprintf(stderr, "failed: %s\n", qPrintable(errorText(std::current_exception())));
        status = 1;
    }
    QCoreApplication::quit();
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    serviceLocator().get<LoggerService>().setConsoleEnabled(false);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <server-everything dist/index.js> [calls]\n", argv[0]);
        return 2;
    }
    const int calls = argc > 2 ? std::atoi(argv[2]) : 1000;
    // Starts as failure and becomes 0 only after the disconnect has succeeded. The coroutine keeps
    // a reference to it, which stays valid because main remains in exec() until the coroutine
    // calls quit().
    int status = 1;
    run(QString::fromLocal8Bit(argv[1]), calls, status);
    app.exec();
    return status;
}

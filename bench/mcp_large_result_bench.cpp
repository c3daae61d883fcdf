// Large tool results over stdio: the time our client takes to read results of 50, 100 and 200 MB
// (or the given sizes) from a server process, per result and per MB. The time should grow linearly
// with the size: the same time per MB at every size.
// The bench is its own server: started with --serve it answers "initialize" and a "big" tool whose
// result is one text of the asked number of MB, on one line.
// Usage: mcp_large_result_bench [sizes in MB ...]
#include "core/logging/logger_service.h"
#include "core/mcp/mcp_client.h"
#include "core/services/service_locator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

using namespace zarn;
using namespace zarn::mcp;

namespace {

void writeAll(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

int serve()
{
    std::string line;
    while (std::getline(std::cin, line)) {
        const Json message = Json::parse(line, nullptr, false);
        if (!message.is_object() || !message.contains("id"))
            continue;
        const std::string id = message["id"].dump();
        const std::string method = message.value("method", "");
        if (method == "initialize") {
            writeAll(R"({"jsonrpc":"2.0","id":)" + id
                     + R"(,"result":{"protocolVersion":"2025-03-26","capabilities":{"tools":{}},"serverInfo":{"name":"big","version":"1"}}})"
                     + "\n");
        } else if (method == "tools/call") {
            const long long megabytes = message["params"]["arguments"].value("mb", 1LL);
            std::string text(size_t(megabytes) * 1024 * 1024, 'x');
            writeAll(R"({"jsonrpc":"2.0","id":)" + id + R"(,"result":{"content":[{"type":"text","text":")");
            writeAll(text);
            writeAll("\"}]}}\n");
        } else {
            writeAll(R"({"jsonrpc":"2.0","id":)" + id + R"(,"result":{}})" + "\n");
        }
    }
    return 0;
}

QCoro::Task<> run(QList<int> sizes, int& status)
{
    try {
        StdioTransportSettings stdio;
        stdio.command = QCoreApplication::applicationFilePath();
        stdio.args = QStringList{QStringLiteral("--serve")};
        // Above the largest size measured; the application keeps its 64 MB limit.
        stdio.maxMessageBytes = qsizetype(1024) * 1024 * 1024;
        McpClientSettings settings;
        settings.requestTimeoutMs = 600000;
        const McpTransportSettings transport = stdio;
        auto client = co_await McpClient::connectWithRetry(settings, transport);
        for (const int megabytes : sizes) {
            Json arguments = Json::object();
            arguments["mb"] = megabytes;
            QElapsedTimer timer;
            timer.start();
            const McpCallToolResult result = co_await client->callTool(QStringLiteral("big"), arguments);
            const double ms = timer.nsecsElapsed() / 1e6;
            if (result.content.empty() || result.content[0].text().size() != qsizetype(megabytes) * 1024 * 1024)
                throw std::runtime_error("unexpected result");
            std::printf("result_mb=%d total_ms=%.0f ms_per_mb=%.2f\n", megabytes, ms, ms / megabytes);
            std::fflush(stdout);
        }
        co_await client->disconnect();
        status = 0;
    } catch (...) {
        std::fprintf(stderr, "failed: %s\n", qPrintable(errorText(std::current_exception())));
        status = 1;
    }
    QCoreApplication::quit();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--serve") == 0)
        return serve();
    QCoreApplication app(argc, argv);
    serviceLocator().get<LoggerService>().setConsoleEnabled(false);
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << std::atoi(argv[i]);
    if (sizes.isEmpty())
        sizes = {50, 100, 200};
    int status = 1;
    run(sizes, status);
    app.exec();
    return status;
}

#pragma once

#include "core/mcp/mcp_client.h"
#include "core/mcp/mcp_types.h"

#include <QCoroTask>
#include <QDir>
#include <QEventLoop>
#include <QSet>
#include <QTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <exception>
#include <optional>

namespace zarn::test {

// Runs a task to its end on a nested event loop; rethrows its failure. Fails the test on a time-out.
template <typename T>
T runTask(QCoro::Task<T> task, int timeoutMs = 20000)
{
    std::optional<T> value;
    std::exception_ptr failure;
    bool done = false;
    QEventLoop loop;
    [](QCoro::Task<T> inner, std::optional<T>& out, std::exception_ptr& error, bool& finished, QEventLoop& l) -> QCoro::Task<> {
        try {
            out = co_await std::move(inner);
        } catch (...) {
            error = std::current_exception();
        }
        finished = true;
        l.quit();
    }(std::move(task), value, failure, done, loop);
    if (!done) {
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!done)
        throw std::runtime_error("task timed out");
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*value);
}

inline void runTask(QCoro::Task<> task, int timeoutMs = 20000)
{
    runTask([](QCoro::Task<> inner) -> QCoro::Task<int> {
        co_await std::move(inner);
        co_return 0;
    }(std::move(task)), timeoutMs);
}

// The failure text of a task that must fail.
template <typename T>
QString failureOf(QCoro::Task<T> task, int timeoutMs = 20000)
{
    try {
        runTask(std::move(task), timeoutMs);
    } catch (...) {
        return mcp::errorText(std::current_exception());
    }
    return QStringLiteral("<no failure>");
}

// What a tool call answered, in the form the built-in servers' tests compare.
struct ToolAnswer {
    QString text;
    bool isError = false;
    bool hasFlag = false;
};

inline ToolAnswer answerOf(const mcp::McpCallToolResult& result)
{
    ToolAnswer answer;
    answer.text = result.content.size() == 1 ? result.content[0].text() : QStringLiteral("<%1 items>").arg(result.content.size());
    answer.isError = result.isError;
    answer.hasFlag = result.hasErrorFlag;
    return answer;
}

inline ToolAnswer callTool(mcp::McpClient& client, const QString& tool, const Json& arguments)
{
    return answerOf(runTask(client.callTool(tool, arguments)));
}

// A process is gone once it has no /proc entry or is only waiting to be reaped.
inline bool processAlive(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close < 0 || close + 2 >= text.size() || (text[close + 2] != 'Z' && text[close + 2] != 'X');
}

// Process ids of this process's children (all threads).
inline QSet<qint64> childPids()
{
    QSet<qint64> pids;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(tasks.filePath(task + QStringLiteral("/children")));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& pid : file.readAll().split(' '))
            if (!pid.trimmed().isEmpty())
                pids.insert(pid.trimmed().toLongLong());
    }
    return pids;
}

// A loopback port that was free a moment ago.
inline quint16 freeLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

inline QString sourceDir() { return qEnvironmentVariable("ZARN_SOURCE_DIR"); }

inline QString everythingServerScript()
{
    return sourceDir() + QStringLiteral("/node_modules/@modelcontextprotocol/server-everything/dist/index.js");
}


// The npm reference server listening on a loopback port in one of its HTTP modes ("sse",
// "streamableHttp"); killed when it goes.
class EverythingHttpServer {
public:
    // On a free port, or on the given one (a restart of a server that was there).
    explicit EverythingHttpServer(const QString& mode, quint16 onPort = 0)
    {
        port = onPort != 0 ? onPort : freeLoopbackPort();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PORT"), QString::number(port));
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral("node"), {everythingServerScript(), mode});
    }
    ~EverythingHttpServer()
    {
        process.kill();
        process.waitForFinished(3000);
    }
    EverythingHttpServer(const EverythingHttpServer&) = delete;
    EverythingHttpServer& operator=(const EverythingHttpServer&) = delete;

    bool waitUntilListening()
    {
        for (int i = 0; i < 100; ++i) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, port);
            if (socket.waitForConnected(200))
                return true;
            QTest::qWait(100);
        }
        return false;
    }
    // Everything the server printed so far.
    QByteArray output()
    {
        log += process.readAll();
        return log;
    }

    quint16 port = 0;
    QProcess process;
    QByteArray log;
};

}  // namespace zarn::test

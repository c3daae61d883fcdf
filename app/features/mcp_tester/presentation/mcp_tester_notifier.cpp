/*
 * Runs the tester: connects to a server, selects and executes tools, disconnects, and writes each
 * step to a log. The whole picture is one state value; an operation copies it, edits the copy and
 * passes it to publish(), which updates the list models and emits signals for what differs. The
 * repository does the network work in coroutines, so the state can change while one waits. Code
 * after a wait therefore first compares m_epoch, which disconnect() and reset() bump, and then
 * starts from a fresh copy of the state. Failures end up in the tester's log and in the
 * application log.
 */
#include "mcp_tester_notifier.h"

#include "core/services/service_locator.h"
#include "core/utils/fire_and_forget.h"
#include "features/mcp_tester/domain/mcp_tester_log.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>

namespace zarn {

using mcp_tester::LogKind;
using mcp_tester::tagged;

namespace {

// Equal when both are absent, or when both are present with the same three fields.
bool sameInfo(const std::optional<mcp::McpServerInfo>& a, const std::optional<mcp::McpServerInfo>& b)
{
    if (a.has_value() != b.has_value())
        return false;
    return !a || (a->name == b->name && a->version == b->version && a->protocolVersion == b->protocolVersion);
}

// Compares the raw JSON pairwise and in order; lists of different length are unequal.
template <typename T>
bool sameRaw(const std::vector<T>& a, const std::vector<T>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const T& x, const T& y) { return x.raw == y.raw; });
}

bool sameTool(const std::optional<mcp::McpTool>& a, const std::optional<mcp::McpTool>& b)
{
    if (a.has_value() != b.has_value())
        return false;
    return !a || (a->name == b->name && a->raw == b->raw);
}

// Cuts off the fraction: 1999 microseconds give 1.
qint64 wholeMilliseconds(std::chrono::microseconds span) { return span.count() / 1000; }

}  // namespace

// A field added to the state needs a line here, and a comparison in publish() if something on
// screen depends on it, since publish() does not use this operator.
bool McpTesterState::operator==(const McpTesterState& other) const
{
    return isConnecting == other.isConnecting && isConnected == other.isConnected && isExecuting == other.isExecuting
        && error == other.error && sameInfo(serverInfo, other.serverInfo) && sameRaw(tools, other.tools)
        && sameRaw(resources, other.resources) && sameRaw(prompts, other.prompts) && logs == other.logs
        && sameTool(selectedTool, other.selectedTool) && toolResult == other.toolResult
        && lastExecutionTime == other.lastExecutionTime && lastConnectionDuration == other.lastConnectionDuration;
}

McpTesterNotifier::McpTesterNotifier(std::shared_ptr<McpTestRepository> repository, LoggerService& logger, QObject* parent)
    : QObject(parent), m_repository(std::move(repository)), m_logger(logger)
{
}

McpTesterNotifier::~McpTesterNotifier() = default;

// The one path by which this code replaces the state. The new state is installed first, then the
// models are filled, and the signals go out last, so a handler that reads a property or a model
// finds the new values.
void McpTesterNotifier::publish(McpTesterState next)
{
    const McpTesterState before = std::exchange(m_state, std::move(next));
    // Worked out once, because it steers both the tool model's mark and the signal further down.
    const bool selection = !sameTool(before.selectedTool, m_state.selectedTool);
    const bool execution = before.isExecuting != m_state.isExecuting || before.toolResult != m_state.toolResult
        || before.lastExecutionTime != m_state.lastExecutionTime;
    if (!sameRaw(before.tools, m_state.tools))
        m_tools.setTools(m_state.tools);
    if (selection)
        m_tools.setSelectedName(selectedToolName());
    if (before.logs != m_state.logs)
        m_logs.setLines(m_state.logs);
    // Compared field by field rather than through the properties: a log line publishes too, and the
    // result's text is a JSON dump.
    if (before.isConnecting != m_state.isConnecting)
        Q_EMIT isConnectingChanged();
    if (before.isConnected != m_state.isConnected)
        Q_EMIT isConnectedChanged();
    if (before.error != m_state.error)
        Q_EMIT errorChanged();
    if (!sameInfo(before.serverInfo, m_state.serverInfo))
        Q_EMIT serverInfoChanged();
    if (before.lastConnectionDuration != m_state.lastConnectionDuration)
        Q_EMIT connectionTimeMsChanged();
    // Only the number is compared, as the signal is about the count: two resources replaced by two
    // others emit nothing.
    if (before.resources.size() != m_state.resources.size())
        Q_EMIT resourceCountChanged();
    if (before.prompts.size() != m_state.prompts.size())
        Q_EMIT promptCountChanged();
    if (selection)
        Q_EMIT selectionChanged();
    // One signal stands for the running flag, the result and the time of the last run.
    if (execution)
        Q_EMIT executionChanged();
}

// Publishes a state of its own. Never call it between copying m_state and publishing that copy:
// the older copy would overwrite the state and the line would be lost.
void McpTesterNotifier::addLog(const QString& message)
{
    McpTesterState next = m_state;
    next.logs.append(mcp_tester::logLine(message));
    publish(std::move(next));
}

void McpTesterNotifier::section(const QString& title)
{
    for (const QString& message : mcp_tester::sectionMessages(title))
        addLog(message);
}

// Starts by dropping the previous lists, error and log, while the selected tool and its result
// stay. The outcome arrives as a result value rather than an exception, so there is no try block
// here, unlike in executeTool().
QCoro::Task<> McpTesterNotifier::testConnection(HttpHeaders headers, TransportType transport, QString url)
{
    McpTesterState next = m_state;
    next.isConnecting = true;
    next.isConnected = false;
    next.error.reset();
    next.tools.clear();
    next.resources.clear();
    next.prompts.clear();
    next.logs.clear();
    publish(std::move(next));

    section(QStringLiteral("Testing MCP Server Connection"));
    addLog(tagged(LogKind::Info, QStringLiteral("URL: ") + url));
    addLog(tagged(LogKind::Info, QStringLiteral("Transport: ") + transportText(transport)));
    if (!headers.empty()) {
        QStringList names;
        for (const auto& header : headers)
            names << header.first;
        // Names only: values are often keys.
        addLog(tagged(LogKind::Info, QStringLiteral("Headers: ") + names.join(QStringLiteral(", "))));
    }
    addLog(tagged(LogKind::Debug, QStringLiteral("Initiating connection...")));

    // The headers are moved away here, so their names had to be logged before.
    TestConnectionConfig config{url, transport, std::move(headers)};
    // Remembered before the wait, to tell afterwards whether a disconnect or reset came in
    // between.
    const quint64 epoch = m_epoch;
    const TestConnectionResult result = co_await m_repository->testConnection(std::move(config));
    // The state this test belonged to has been given up. Publishing the result would show a
    // connection the user has already closed.
    if (epoch != m_epoch)
        co_return;
    if (!result.success) {
        const QString failure = result.error.value_or(QStringLiteral("Connection failed"));
        // Copied again after the wait: `next` was moved from, and lines logged meanwhile are only
        // in m_state.
        next = m_state;
        next.isConnecting = false;
        next.isConnected = false;
        next.error = failure;
        publish(std::move(next));
        addLog(tagged(LogKind::Error, QStringLiteral("Connection failed: ") + failure));
        m_logger.error(QStringLiteral("MCP connection test failed"), failure);
        co_return;
    }

    next = m_state;
    next.isConnecting = false;
    next.isConnected = true;
    next.error.reset();
    next.serverInfo = result.serverInfo;
    next.tools = result.tools;
    next.resources = result.resources;
    next.prompts = result.prompts;
    next.lastConnectionDuration = result.duration;
    // Published before the lines below, because each addLog() copies m_state and so carries the
    // connected state along.
    publish(std::move(next));

    const QString unknown = QStringLiteral("Unknown");
    addLog(tagged(LogKind::Success, QStringLiteral("Connected successfully!")));
    section(QStringLiteral("Server Information"));
    addLog(tagged(LogKind::Info, QStringLiteral("Name: ") + (result.serverInfo ? result.serverInfo->name : unknown)));
    addLog(tagged(LogKind::Info, QStringLiteral("Version: ") + (result.serverInfo ? result.serverInfo->version : unknown)));
    addLog(tagged(LogKind::Info, QStringLiteral("Protocol: ") + (result.serverInfo ? result.serverInfo->protocolVersion : unknown)));
    section(QStringLiteral("Capabilities"));
    addLog(tagged(LogKind::Info, QStringLiteral("Tools: %1").arg(result.tools.size())));
    addLog(tagged(LogKind::Info, QStringLiteral("Resources: %1").arg(result.resources.size())));
    addLog(tagged(LogKind::Info, QStringLiteral("Prompts: %1").arg(result.prompts.size())));
    addLog(tagged(LogKind::Info, QStringLiteral("Connection time: %1ms").arg(wholeMilliseconds(result.duration))));
    section(QStringLiteral("Available Tools"));
    // At most ten tools are listed: with 12 tools the log says "Tools: 12" but names the first
    // ten.
    for (size_t i = 0; i < result.tools.size() && i < 10; ++i)
        addLog(tagged(LogKind::Debug, QStringLiteral("• ") + result.tools[i].name + QStringLiteral(": ") + result.tools[i].description));
}

// Drops the previous tool's result so that it is not shown under the new selection. The time of
// the last run stays.
void McpTesterNotifier::selectTool(const mcp::McpTool& tool)
{
    // A copy: `tool` may live in the state that publishing replaces.
    const QString name = tool.name;
    McpTesterState next = m_state;
    next.selectedTool = tool;
    next.toolResult.reset();
    publish(std::move(next));
    addLog(tagged(LogKind::Debug, QStringLiteral("Selected tool: ") + name));
}

void McpTesterNotifier::selectToolAt(int row)
{
    // The sign is tested before the cast, since -1 as size_t would be a huge number. A row outside
    // the list is ignored.
    if (row >= 0 && size_t(row) < m_state.tools.size())
        selectTool(m_state.tools[size_t(row)]);
}

// Needs a selected tool and a connection; without either it only logs an error and leaves the rest
// of the state alone. The arguments are logged before they are moved into the call.
QCoro::Task<> McpTesterNotifier::executeTool(Json arguments)
{
    if (!m_state.selectedTool) {
        addLog(tagged(LogKind::Error, QStringLiteral("No tool selected")));
        co_return;
    }
    if (!m_state.isConnected) {
        addLog(tagged(LogKind::Error, QStringLiteral("Not connected to server")));
        co_return;
    }
    // A copy, because the selection may change or vanish during the wait while the name is still
    // needed for the call and the failure message.
    const QString name = m_state.selectedTool->name;
    McpTesterState next = m_state;
    next.isExecuting = true;
    next.toolResult.reset();
    publish(std::move(next));

    section(QStringLiteral("Executing Tool: ") + name);
    addLog(tagged(LogKind::Info, QStringLiteral("Arguments: ") + mcp_tester::renderArguments(arguments)));
    QElapsedTimer stopwatch;
    stopwatch.start();
    addLog(tagged(LogKind::Debug, QStringLiteral("Sending request...")));
    std::optional<mcp::McpCallToolResult> result;
    QString failure;
    const quint64 epoch = m_epoch;
    // The exception becomes text here and is handled below, so success and failure both pass the
    // same epoch check first.
    try {
        result = co_await m_repository->executeTool(name, std::move(arguments));
    } catch (...) {
        failure = mcp::errorText(std::current_exception());
    }
    // Read right after the wait, so that building and publishing the result does not count as tool
    // time.
    const qint64 elapsedMs = stopwatch.elapsed();
    // Covers both outcomes: a call cut off by a disconnect or reset reports neither a result nor
    // an error.
    if (epoch != m_epoch)
        co_return;
    // No result means the call threw. The previous result was already cleared at the start, and
    // lastExecutionTime keeps the time of the last call that was answered.
    if (!result) {
        next = m_state;
        next.isExecuting = false;
        publish(std::move(next));
        addLog(tagged(LogKind::Error, QStringLiteral("Tool execution failed: ") + failure));
        m_logger.error(QStringLiteral("Tool execution failed: ") + name, failure);
        co_return;
    }

    Json items = Json::array();
    for (const mcp::McpContent& item : result->content)
        items.push_back(item.toJson());
    next = m_state;
    next.isExecuting = false;
    next.lastExecutionTime = QDateTime::currentDateTime();
    // An answer with an empty content list counts as no result, so toolResultText() is empty for
    // it, although the run is still logged.
    if (!items.empty())
        next.toolResult = Json{{"content", items}};
    else
        next.toolResult.reset();
    publish(std::move(next));
    // A tool that answers with its error flag set ran, but did not do its job: say so.
    if (result->isError)
        addLog(tagged(LogKind::Error, QStringLiteral("Tool reported an error (%1ms)").arg(elapsedMs)));
    else
        addLog(tagged(LogKind::Success, QStringLiteral("Tool executed successfully (%1ms)").arg(elapsedMs)));
    section(QStringLiteral("Tool Result"));
    // The count goes in first and the dump last, so a "%1" inside the tool's own text is not taken
    // for a place to fill.
    addLog(tagged(LogKind::Info, QStringLiteral("Result (content list, %1 items): %2").arg(items.size()).arg(fromStd(items.dump()))));
}

QCoro::Task<> McpTesterNotifier::disconnect()
{
    section(QStringLiteral("Disconnecting"));
    addLog(tagged(LogKind::Debug, QStringLiteral("Closing connection...")));
    // Bumped before the wait, so a test or tool run that finishes while the connection closes
    // already drops its result.
    ++m_epoch;
    QString failure;
    // A flag of its own, because an error's text could be empty.
    bool failed = false;
    try {
        co_await m_repository->disconnect();
    } catch (...) {
        failed = true;
        failure = mcp::errorText(std::current_exception());
    }
    if (failed) {
        // On failure the rest of the state stays, log and connected flag included; the error alone
        // is added.
        McpTesterState next = m_state;
        next.error = failure;
        publish(std::move(next));
        addLog(tagged(LogKind::Error, QStringLiteral("Disconnect failed: ") + failure));
        m_logger.error(QStringLiteral("Disconnect failed"), failure);
        co_return;
    }
    // Replaces everything, the log with the lines written above included. The success line must
    // come after this, or it would be wiped too.
    publish(McpTesterState{});
    addLog(tagged(LogKind::Success, QStringLiteral("Disconnected successfully")));
}

void McpTesterNotifier::disconnectServer() { fireAndForget(disconnect()); }

void McpTesterNotifier::clearLogs()
{
    McpTesterState next = m_state;
    next.logs.clear();
    publish(std::move(next));
    // Added after the clearing, so the emptied log holds this one line.
    addLog(tagged(LogKind::Info, QStringLiteral("Logs cleared")));
}

// Empties the state at once and closes the connection in the background, so the caller does not
// wait. Unlike disconnect(), it writes nothing to the tester's log.
void McpTesterNotifier::reset()
{
    ++m_epoch;
    publish(McpTesterState{});
    // Leaving the tester must not leave its server connection open.
    fireAndForget([](std::shared_ptr<McpTestRepository> repository, LoggerService* logger) -> QCoro::Task<> {
        // The repository and the logger come as parameters, not captures: the lambda object is
        // gone after this statement, while parameters live in the coroutine until it ends. The
        // shared pointer keeps the repository alive even if the notifier is destroyed first.
        try {
            co_await repository->disconnect();
        } catch (...) {
            logger->warning(QStringLiteral("Closing the tester's connection failed"), mcp::errorText(std::current_exception()));
        }
    }(m_repository, &m_logger));
}

// -1 means no duration is known; 0 is a real value, for a connection that took less than a
// millisecond.
int McpTesterNotifier::connectionTimeMs() const
{
    return m_state.lastConnectionDuration ? int(wholeMilliseconds(*m_state.lastConnectionDuration)) : -1;
}

// Builds the JSON text anew on each call, which is why publish() compares the stored value
// instead.
QString McpTesterNotifier::toolResultText() const
{
    return m_state.toolResult ? fromStd(m_state.toolResult->dump()) : QString();
}

QString McpTesterNotifier::logText() const { return m_state.logs.join(QLatin1Char('\n')); }

void McpTesterNotifier::copyLogs() const
{
    // Without a GUI application there is no clipboard, and the call does nothing.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        app->clipboard()->setText(logText());
}

// Creates the one shared notifier on the first call and returns the same one afterwards. The
// application object becomes its parent and deletes it, so make the first call once that object
// exists, and do not use the reference after it is gone.
McpTesterNotifier& mcpTesterProvider()
{
    static McpTesterNotifier* notifier = [] {
        auto repository = std::make_shared<McpTestRepositoryImpl>(serviceLocator().get<LoggerService>());
        return new McpTesterNotifier(repository, serviceLocator().get<LoggerService>(), QCoreApplication::instance());
    }();
    return *notifier;
}

}  // namespace zarn

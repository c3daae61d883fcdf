#pragma once

#include "core/logging/logger_service.h"
#include "features/mcp_tester/data/mcp_test_repository.h"
#include "mcp_tester_models.h"
#include "mcp_tester_state.h"

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace zarn {

// The MCP tester's state holder: the connection test, the tool runs and the log, over its repository's
// transient connection. Every change publishes a whole new state; QML sees its fields as properties.
class McpTesterNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isConnecting READ isConnecting NOTIFY isConnectingChanged)
    Q_PROPERTY(bool isConnected READ isConnected NOTIFY isConnectedChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    // The four facts of the server info change together.
    Q_PROPERTY(bool hasServerInfo READ hasServerInfo NOTIFY serverInfoChanged)
    Q_PROPERTY(QString serverName READ serverName NOTIFY serverInfoChanged)
    Q_PROPERTY(QString serverVersion READ serverVersion NOTIFY serverInfoChanged)
    Q_PROPERTY(QString serverProtocol READ serverProtocol NOTIFY serverInfoChanged)
    // Whole milliseconds of the last successful test; -1 when there is none.
    Q_PROPERTY(int connectionTimeMs READ connectionTimeMs NOTIFY connectionTimeMsChanged)
    Q_PROPERTY(int resourceCount READ resourceCount NOTIFY resourceCountChanged)
    Q_PROPERTY(int promptCount READ promptCount NOTIFY promptCountChanged)
    Q_PROPERTY(zarn::McpTesterToolModel* tools READ tools CONSTANT)
    Q_PROPERTY(zarn::McpTesterLogModel* logs READ logs CONSTANT)
    Q_PROPERTY(bool hasSelectedTool READ hasSelectedTool NOTIFY selectionChanged)
    Q_PROPERTY(QString selectedToolName READ selectedToolName NOTIFY selectionChanged)
    Q_PROPERTY(QString selectedToolDescription READ selectedToolDescription NOTIFY selectionChanged)
    Q_PROPERTY(bool isExecuting READ isExecuting NOTIFY executionChanged)
    Q_PROPERTY(bool hasToolResult READ hasToolResult NOTIFY executionChanged)
    // The result as compact JSON.
    Q_PROPERTY(QString toolResultText READ toolResultText NOTIFY executionChanged)
public:
    McpTesterNotifier(std::shared_ptr<McpTestRepository> repository, LoggerService& logger, QObject* parent = nullptr);
    ~McpTesterNotifier() override;

    const McpTesterState& state() const { return m_state; }

    QCoro::Task<> testConnection(HttpHeaders headers, TransportType transport, QString url);
    void selectTool(const mcp::McpTool& tool);
    QCoro::Task<> executeTool(Json arguments);
    QCoro::Task<> disconnect();
    Q_INVOKABLE void clearLogs();
    // Back to the initial state; the transient connection, if any, is closed.
    Q_INVOKABLE void reset();

    // For QML: the tool of that row of `tools`; a disconnect that nobody awaits; the log as one text.
    Q_INVOKABLE void selectToolAt(int row);
    Q_INVOKABLE void disconnectServer();
    Q_INVOKABLE QString logText() const;
    // Puts the log on the clipboard as plain text.
    Q_INVOKABLE void copyLogs() const;

    bool isConnecting() const { return m_state.isConnecting; }
    bool isConnected() const { return m_state.isConnected; }
    QString error() const { return m_state.error.value_or(QString()); }
    bool hasServerInfo() const { return m_state.serverInfo.has_value(); }
    QString serverName() const { return m_state.serverInfo ? m_state.serverInfo->name : QString(); }
    QString serverVersion() const { return m_state.serverInfo ? m_state.serverInfo->version : QString(); }
    QString serverProtocol() const { return m_state.serverInfo ? m_state.serverInfo->protocolVersion : QString(); }
    int connectionTimeMs() const;
    int resourceCount() const { return int(m_state.resources.size()); }
    int promptCount() const { return int(m_state.prompts.size()); }
    McpTesterToolModel* tools() { return &m_tools; }
    McpTesterLogModel* logs() { return &m_logs; }
    bool hasSelectedTool() const { return m_state.selectedTool.has_value(); }
    QString selectedToolName() const { return m_state.selectedTool ? m_state.selectedTool->name : QString(); }
    QString selectedToolDescription() const { return m_state.selectedTool ? m_state.selectedTool->description : QString(); }
    bool isExecuting() const { return m_state.isExecuting; }
    bool hasToolResult() const { return m_state.toolResult.has_value(); }
    QString toolResultText() const;

Q_SIGNALS:
    void isConnectingChanged();
    void isConnectedChanged();
    void errorChanged();
    void serverInfoChanged();
    void connectionTimeMsChanged();
    void resourceCountChanged();
    void promptCountChanged();
    void selectionChanged();
    void executionChanged();

private:
    void publish(McpTesterState next);
    void addLog(const QString& message);
    void section(const QString& title);

    std::shared_ptr<McpTestRepository> m_repository;
    LoggerService& m_logger;
    McpTesterState m_state;
    McpTesterToolModel m_tools;
    McpTesterLogModel m_logs;
    // Bumped by reset and disconnect: an operation that resumes after one of them changes nothing.
    quint64 m_epoch = 0;
};

// The `mcpTesterProvider` entry: the application's tester, living as long as the application.
McpTesterNotifier& mcpTesterProvider();

}  // namespace zarn

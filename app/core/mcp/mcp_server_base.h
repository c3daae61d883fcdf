#pragma once

#include "isolate_transport.h"
#include "mcp_server.h"

#include <optional>
#include <vector>

namespace zarn::mcp {

// The base of every built-in server: creates the MCP server with the subclass's name and version,
// lets the subclass register its tools and prompts, and attaches the server to its transport.
class McpServerBase : public QObject {
    Q_OBJECT
public:
    McpServerBase(QString name, QString version, QObject* parent = nullptr);

    // Worker side: opens the worker end of the channel over the reply port and serves on it.
    QCoro::Task<> start(IsolatePort* replyPort);
    // Serves over any server transport (a program of its own on stdio, for instance).
    void startOn(McpServerTransport* transport);

    const QString& name() const { return m_name; }
    const QString& version() const { return m_version; }
    McpServer* server() const { return m_server; }

    // Pieces of tool input schemas, their keys in the order the listings show them.
    static Json schemaProperty(const char* type, const char* description, std::optional<int> minimum = std::nullopt);
    static Json objectSchema(Json properties, std::vector<const char*> required = {});

protected:
    virtual void setupCapabilities(McpServer& server) = 0;


private:
    QString m_name;
    QString m_version;
    McpServer* m_server = nullptr;
};

}  // namespace zarn::mcp

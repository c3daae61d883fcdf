// Test-only host: serves the thinking server on this program's standard input and output, so a
// client of another implementation can talk to our server library.
#include "core/logging/logger_service.h"
#include "core/mcp/mcp_server.h"
#include "core/services/service_locator.h"
#include "features/mcp_servers/thinking/thinking_server.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Standard output carries the protocol: nothing else may be printed there.
    zarn::serviceLocator().get<zarn::LoggerService>().setConsoleEnabled(false);
    zarn::ThinkingServer server;
    auto* transport = new zarn::mcp::StdioServerTransport(&app);
    QObject::connect(transport, &zarn::mcp::McpServerTransport::closed, &app, &QCoreApplication::quit);
    server.startOn(transport);
    return app.exec();
}

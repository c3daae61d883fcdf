// Test-only host: serves the built-in server named by the first argument ("zarn-local",
// "zarn-local-system" or "zarn-time") on this program's standard input and output, so a client of another implementation
// can talk to it.
#include "core/logging/logger_service.h"
#include "core/mcp/mcp_server.h"
#include "core/services/service_locator.h"
#include "features/mcp_servers/local_system/local_system_server.h"
#include "features/mcp_servers/time/time_server.h"
#include "features/mcp_servers/zarn_local/zarn_local_server.h"

#include <QCoreApplication>
#include <cstdio>
#include <memory>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Standard output carries the protocol: nothing else may be printed there.
    zarn::serviceLocator().get<zarn::LoggerService>().setConsoleEnabled(false);
    const QString command = app.arguments().value(1);
    std::unique_ptr<zarn::mcp::McpServerBase> server;
    if (command == QLatin1String("zarn-local-system"))
        server = std::make_unique<zarn::LocalSystemServer>(QMap<QString, QString>{{QStringLiteral("APP_DOCUMENTS"), QStringLiteral("/docs")}},
                                                           zarn::LocalSystemPlatform::forThisMachine());
    else if (command == QLatin1String("zarn-local"))
        server = std::make_unique<zarn::ZarnLocalServer>(QMap<QString, QString>{}, zarn::ZarnLocalPlatform::forThisMachine());
    else if (command == QLatin1String("zarn-time"))
        server = std::make_unique<zarn::TimeServer>();
    if (!server) {
        std::fprintf(stderr, "usage: builtin_stdio_host zarn-local|zarn-local-system|zarn-time\n");
        return 2;
    }
    auto* transport = new zarn::mcp::StdioServerTransport(&app);
    QObject::connect(transport, &zarn::mcp::McpServerTransport::closed, &app, &QCoreApplication::quit);
    server->startOn(transport);
    return app.exec();
}

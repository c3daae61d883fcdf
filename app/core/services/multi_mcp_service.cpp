/*
 * Joins the configuration store, the transport builder, the connection manager and the catalogue
 * behind one object, handing most calls straight to one of them. Its own work is the order between
 * the parts: a configuration change closes the connections it no longer covers and is then
 * announced by signals. A change of connections first rebuilds the catalogue, whose signals are
 * forwarded, and then announces the servers. For the end of the process it can also drive the
 * asynchronous shutdown on a nested event loop.
 */
#include "multi_mcp_service.h"

#include "../logging/logger_service.h"
#include "environment_service.h"
#include "secure_storage_service.h"
#include "service_locator.h"
#include "settings_service.h"
#include "storage_service.h"

#include <QEventLoop>
#include <QTimer>
#include <algorithm>

namespace zarn {

using namespace zarn::mcp;

// The manager gets references to the store and the builder, and the catalogue one to the manager,
// so the members must stay declared in this order. Destruction runs in reverse and takes the
// catalogue down before what it refers to.
MultiMcpService::MultiMcpService(StorageService& storage, SecureStorageService& secureStorage,
                                 SettingsService& settings, EnvironmentService& environment, QObject* parent)
    : QObject(parent),
      m_store(storage, secureStorage, settings),
      m_builder(settings, environment),
      m_connections(m_store, m_builder),
      m_catalogue(m_connections)
{
    // Queued connections copy signal arguments through Qt's meta-type system, which needs these
    // types registered.
    qRegisterMetaType<std::vector<McpServerConfig>>();
    qRegisterMetaType<std::vector<McpInputConfig>>();
    qRegisterMetaType<InputValues>();
    connect(&m_catalogue, &McpCatalogue::toolsChanged, this, &MultiMcpService::toolsStream);
    connect(&m_catalogue, &McpCatalogue::resourcesChanged, this, &MultiMcpService::resourcesStream);
    connect(&m_catalogue, &McpCatalogue::promptsChanged, this, &MultiMcpService::promptsStream);
    // The lists first, then the servers: a listener of the servers sees the new tools already.
    connect(&m_connections, &McpConnectionManager::connectionsChanged, this, [this] {
        m_catalogue.rebuild();
        Q_EMIT serversStream(m_connections.connected());
    });
}

MultiMcpService::~MultiMcpService() = default;

// ---------------------------------------------------------------------------------------------------
// Configuration

void MultiMcpService::afterApply()
{
    // A reference to the manager's own optional, so it must not be dereferenced once
    // clearActiveServer has run.
    const std::optional<QString>& active = m_connections.activeServerId();
    if (active && !m_store.findServer(*active))
        m_connections.clearActiveServer();
    publishConfiguration();
}

void MultiMcpService::publishConfiguration()
{
    Q_EMIT configStream(m_store.servers());
    Q_EMIT inputsStream(m_store.inputs());
    Q_EMIT inputValuesStream(m_store.inputValues());
}

QCoro::Task<> MultiMcpService::init()
{
    // Awaited into a local: g++ 12 mishandles a co_await in a condition once the task really suspends.
    const bool applied = co_await m_store.init();
    // When the store reports that nothing was applied, no configuration signal is sent.
    if (applied)
        afterApply();
}

// The list is taken by value because the coroutine suspends between disconnects, and a reference
// could outlive the caller's list.
QCoro::Task<> MultiMcpService::disconnectServersNotIn(std::vector<McpServerConfig> servers)
{
    // The ids are gathered before the first disconnect, since each disconnect changes the
    // collections they come from. With a and b connected, c connecting, and a list holding a
    // enabled and b disabled, b and c are disconnected and a stays.
    QStringList ids;
    for (const ConnectedServer& server : m_connections.connected())
        ids << server.id();
    for (const QString& id : m_connections.connectingIds())
        if (!ids.contains(id))
            ids << id;
    for (const QString& id : ids) {
        const auto entry = std::find_if(servers.begin(), servers.end(), [&](const McpServerConfig& s) { return s.id() == id; });
        if (entry == servers.end() || !entry->enabled())
            co_await m_connections.disconnectFromServer(id);
    }
}

QCoro::Task<> MultiMcpService::loadConfiguration(QString text)
{
    // Loading comes first because it can fail: the exception then skips the disconnects, and a
    // faulty document costs no running connection.
    co_await m_store.load(std::move(text));
    co_await disconnectServersNotIn(m_store.servers());
    afterApply();
}

QCoro::Task<> MultiMcpService::updateServers(std::vector<McpServerConfig> servers)
{
    // Unlike loadConfiguration, the disconnects come first, so the store still holds the old list
    // while they run. The list is copied here because the next line moves it away.
    co_await disconnectServersNotIn(servers);
    co_await m_store.replaceServers(std::move(servers));
    afterApply();
}

QCoro::Task<> MultiMcpService::clearConfiguration(bool deleteInputValues)
{
    co_await m_store.clear(deleteInputValues);
    // An empty list covers no server, so everything connected or connecting is disconnected.
    co_await disconnectServersNotIn({});
    publishConfiguration();
}

QCoro::Task<> MultiMcpService::updateInputValue(QString inputId, QString value)
{
    co_await m_store.updateInputValue(std::move(inputId), std::move(value));
    // A new value alters neither the servers nor the inputs, so the other two configuration
    // signals are left out.
    Q_EMIT inputValuesStream(m_store.inputValues());
}

QStringList MultiMcpService::missingInputs(const QString& id) const { return m_store.missingInputs(id); }

mcp::McpTransportSettings MultiMcpService::transportSettingsFor(const McpServerConfig& server) const
{
    return m_builder.transportSettingsFor(server, m_store.inputValues());
}

HttpHeaders MultiMcpService::headersFor(const McpServerConfig& server) const
{
    return m_builder.headersFor(server, m_store.inputValues());
}

QMap<QString, QString> MultiMcpService::bundledEnvironment(const QString& command)
{
    return McpTransportBuilder::bundledEnvironment(command);
}

// ---------------------------------------------------------------------------------------------------
// Connections

QCoro::Task<> MultiMcpService::connectToServer(QString id) { return m_connections.connectToServer(std::move(id)); }

// Not a coroutine itself: the caller receives the manager's own task and awaits it directly,
// errors included. The other plain forwards here work the same way.
QCoro::Task<> MultiMcpService::disconnectFromServer(QString id)
{
    return m_connections.disconnectFromServer(std::move(id));
}

QCoro::Task<> MultiMcpService::disconnectAll() { return m_connections.disconnectAll(); }

QCoro::Task<> MultiMcpService::shutdown(int boundMs) { return m_connections.shutdown(boundMs); }

void MultiMcpService::shutdownInstanceBeforeExit(int boundMs)
{
    if (!serviceLocator().isBuilt<MultiMcpService>())
        return;
    MultiMcpService* service = &serviceLocator().get<MultiMcpService>();
    // The application's main loop has already ended, so a loop is needed to deliver the events
    // that resume the suspended shutdown.
    QEventLoop loop;
    bool done = false;
    // Everything is passed as a parameter because parameters are copied into the coroutine frame.
    // Captures would live in the lambda object, which is gone after this statement while the
    // coroutine may still be suspended.
    [](MultiMcpService* service, int bound, bool* finished, QEventLoop* l) -> QCoro::Task<> {
        co_await service->shutdown(bound);
        *finished = true;
        l->quit();
    }(service, boundMs, &done, &loop);
    // The shutdown may finish without suspending. Its quit then came before exec and has no
    // effect, so entering the loop would idle until the guard timer.
    if (done)
        return;
    // The shutdown keeps its own bound; this one only guards the loop.
    QTimer::singleShot(boundMs + 500, &loop, &QEventLoop::quit);
    // With the default bound of 3000 ms the guard fires at 3500 ms, leaving the shutdown 500 ms
    // beyond its own limit to finish first.
    loop.exec();
}

void MultiMcpService::setActiveServer(const QString& id) { m_connections.setActiveServer(id); }

bool MultiMcpService::isServerConnected(const QString& id) const { return m_connections.isServerConnected(id); }

// ---------------------------------------------------------------------------------------------------
// Catalogue and calls

QCoro::Task<std::vector<McpTool>> MultiMcpService::getTools(bool forceRefresh)
{
    return m_catalogue.getTools(forceRefresh);
}

QCoro::Task<std::vector<McpTool>> MultiMcpService::getServerTools(QString id)
{
    return m_catalogue.getServerTools(std::move(id));
}

// No server id is given here, so the choice of server is left to the catalogue; callToolOnServer
// names it.
QCoro::Task<McpCallToolResult> MultiMcpService::callTool(QString name, Json arguments)
{
    return m_catalogue.callTool(std::move(name), std::move(arguments));
}

QCoro::Task<McpCallToolResult> MultiMcpService::callToolOnServer(QString id, QString name, Json arguments)
{
    return m_catalogue.callToolOnServer(std::move(id), std::move(name), std::move(arguments));
}

QCoro::Task<McpGetPromptResult> MultiMcpService::getPromptFromServer(QString id, QString name,
                                                                     std::optional<Json> arguments)
{
    return m_catalogue.getPromptFromServer(std::move(id), std::move(name), std::move(arguments));
}

QCoro::Task<McpReadResourceResult> MultiMcpService::readResourceFromServer(QString id, QString uri)
{
    return m_catalogue.readResourceFromServer(std::move(id), std::move(uri));
}

}  // namespace zarn

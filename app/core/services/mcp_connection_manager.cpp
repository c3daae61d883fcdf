/*
 * Opens, tracks and closes the connections to the configured servers. An id passes through three
 * containers: m_connecting while connectToServer() is at work, m_connected once makeRecord() has
 * produced a record, and m_closing until the transport is shut. A caller that finds the id
 * connecting or closing waits for that to end instead of working beside it. The coroutines use no
 * locks and let other work run at each wait, so they look state up again afterwards or hold it by
 * shared pointer. The shared m_alive flag tells a resumed coroutine whether the manager still
 * exists.
 */
#include "mcp_connection_manager.h"
#include "core/services/service_locator.h"
#include "mcp_service_texts.h"

#include "../errors/exceptions.h"
#include "../logging/logger_service.h"
#include "../mcp/isolate_transport.h"
#include "../mcp/mcp_server_registry.h"
#include "../utils/fire_and_forget.h"
#include "analytics_service.h"
#include "mcp_configuration_store.h"
#include "mcp_transport_builder.h"

#include <QTimer>
#include <algorithm>

namespace zarn {

using namespace zarn::mcp;
using namespace zarn::mcp_service_texts;

namespace {

LoggerService& log() { return serviceLocator().get<LoggerService>(); }

McpException cancelled(const QString& id)
{
    return McpException(QStringLiteral("Server %1 was disconnected while connecting").arg(quoted(id)));
}

// Errors of the library as the service reports them.
McpException mapError(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const McpException& e) {
        // Already in the service's form and passed on unchanged, so mapping an error twice does no
        // harm.
        return e;
    } catch (const McpProtocolException& e) {
        return McpException(e.message(), codeText(e.code()));
    } catch (...) {
        return McpException(errorText(std::current_exception()));
    }
}

// The client is released on the event loop, never inside one of its own signals.
std::shared_ptr<McpClient> shareClient(McpClient* client)
{
    // The attempt, the record and running coroutines share one client; whichever lets go last
    // triggers this deleter.
    return std::shared_ptr<McpClient>(client, [](McpClient* c) { c->deleteLater(); });
}

// Completes once the client's transport is closed; a failing close is only logged.
QCoro::Task<> disconnectClient(std::shared_ptr<McpClient> client)
{
    try {
        // The shared pointer in this frame keeps the client alive until the close ends. Since
        // errors stop here, the steps after a call of this function do run.
        co_await client->disconnect();
    } catch (...) {
        log().debug(QStringLiteral("MCP client disconnect failed: %1").arg(errorText(std::current_exception())));
    }
}

// A transport that never reached a client.
QCoro::Task<> closeTransport(std::unique_ptr<McpTransport> transport)
{
    try {
        co_await transport->close();
    } catch (...) {
        log().debug(QStringLiteral("Closing an MCP transport failed: %1").arg(errorText(std::current_exception())));
    }
    // Possibly resumed from inside one of its own signals: free it from the event loop.
    transport.release()->deleteLater();
}

}  // namespace

// Returns a copy, which stays valid when the record's list is replaced later.
std::optional<McpTool> ConnectedServer::getTool(const QString& name) const
{
    for (const McpTool& tool : tools)
        if (tool.name == name)
            return tool;
    return std::nullopt;
}

// The pointer goes stale as soon as a record is added or removed, so it must not be used after a
// wait.
const ConnectedServer* findConnectedServer(const ConnectedServerMap& servers, const QString& id)
{
    for (const ConnectedServer& server : servers)
        if (server.id() == id)
            return &server;
    return nullptr;
}

namespace {

// Any number of coroutines waiting for one thing to happen once.
class Occurrence {
public:
    // A request that comes after the event gets a result that is already resolved, so a late
    // waiter does not hang. The stored copy and the returned one stand for the same result.
    AsyncResult<Done> waiter()
    {
        AsyncResult<Done> waiter;
        if (m_happened)
            waiter.resolve(Done{});
        else
            m_waiters.push_back(waiter);
        return waiter;
    }
    void happen()
    {
        // Set before the loop: a waiter requested while the others are being resolved gets a
        // finished result and is not appended to the vector being walked.
        m_happened = true;
        for (AsyncResult<Done>& waiter : m_waiters)
            waiter.resolve(Done{});
        m_waiters.clear();
    }

private:
    bool m_happened = false;
    std::vector<AsyncResult<Done>> m_waiters;
};

}  // namespace

// One connect under way. Cancelling it closes the client of the try in progress, cuts the pause
// between tries short and makes every later step give up.
struct McpConnectionManager::Attempt {
    QString id;
    // Set by cancel() and by the manager's destructor and not taken back. The connect tests it
    // after its waits.
    bool cancelled = false;
    // Replaced at each try and null before the first one, so cancel() closes whichever client is
    // in use at that moment.
    std::shared_ptr<McpClient> client;
    // Renewed before each pause, so that cancel() can end the one being waited for.
    AsyncResult<Done> pause;
    // Callers that asked for the id while it was connecting; they share this connect's outcome.
    std::vector<AsyncResult<Done>> sharers;
    // Happens at the very end of the connect, when the id has left m_connecting and the sharers
    // have their outcome.
    Occurrence ended;

    // To be called after a wait, before its result is used. The function is named with its
    // namespace because the member of the same name hides it.
    void throwIfCancelled() const
    {
        if (cancelled)
            throw zarn::cancelled(id);
    }
};

// One connection whose record is gone and whose transport is still closing.
struct McpConnectionManager::Closing {
    // Kept alive by the map entry and by each coroutine that waits for it, so removing the entry
    // does not cut a waiter off.
    Occurrence ended;
};

McpConnectionManager::McpConnectionManager(McpConfigurationStore& store, McpTransportBuilder& builder, QObject* parent)
    : QObject(parent), m_store(store), m_builder(builder)
{
    qRegisterMetaType<ConnectedServerMap>();
}

// Clearing the flag comes first: suspended coroutines hold a copy of it and test it before they
// touch a member again. The closes are started without being awaited; each holds its client by
// shared pointer and can end after the manager is gone.
McpConnectionManager::~McpConnectionManager()
{
    *m_alive = false;
    // Whatever is still open goes with the service (tests make services of their own).
    for (const std::shared_ptr<Attempt>& attempt : std::as_const(m_connecting)) {
        attempt->cancelled = true;
        if (attempt->client)
            fireAndForget(disconnectClient(attempt->client));
    }
    for (ConnectedServer& server : m_connected)
        if (server.client)
            fireAndForget(disconnectClient(server.client));
}

// An attempt is looked up before a record, and a cancelled attempt already reads as Closing. No
// value means that the id is in none of the three containers.
std::optional<McpConnectionState> McpConnectionManager::state(const QString& id) const
{
    if (const auto attempt = m_connecting.value(id))
        return attempt->cancelled ? McpConnectionState::Closing : McpConnectionState::Connecting;
    if (findRecord(id))
        return McpConnectionState::Connected;
    if (m_closing.contains(id))
        return McpConnectionState::Closing;
    return std::nullopt;
}

// Stricter than state(), which also says Connected for a record whose server has gone away.
bool McpConnectionManager::isServerConnected(const QString& id) const
{
    const ConnectedServer* record = findRecord(id);
    return record && record->isConnected();
}

// Stores a refreshed tool list, but only if the id still belongs to the client that delivered it.
// After a reconnect the id is the same and the client is not, so the late list is dropped. No
// signal is emitted; the caller updates what depends on the list.
bool McpConnectionManager::replaceTools(const QString& id, const std::shared_ptr<McpClient>& client,
                                        std::vector<McpTool> tools)
{
    for (ConnectedServer& server : m_connected) {
        if (server.id() != id)
            continue;
        if (server.client != client)
            return false;
        // Changed on a copy and then moved in, so an exception while copying leaves the old record
        // whole.
        ConnectedServer refreshed = server;
        refreshed.tools = std::move(tools);
        server = std::move(refreshed);
        return true;
    }
    return false;
}

// Only a server with a record can become active; otherwise the call throws and the previous choice
// stays. removeRecord() passes the role on when the active server goes.
void McpConnectionManager::setActiveServer(const QString& id)
{
    if (!findRecord(id))
        throw notConnected(id);
    m_activeServerId = id;
    log().info(QStringLiteral("Active MCP server set to: %1").arg(id));
}

// ---------------------------------------------------------------------------------------------------
// Connecting

QCoro::Task<> McpConnectionManager::connectToServer(QString id)
{
    // The pointer refers into the store's list and is used only up to the first wait. Each branch
    // below that waits starts over through a recursive call, which looks everything up again.
    const McpServerConfig* found = m_store.findServer(id);
    if (!found)
        throw McpException(QStringLiteral("Unknown server %1").arg(quoted(id)));
    if (!found->isSupported())
        throw McpException(
            QStringLiteral("Server %1 uses unsupported transport %2").arg(quoted(id), quoted(found->type())));
    if (m_shutDown)
        throw McpException(QStringLiteral("MCP connections are closed while the application exits"));

    if (const std::shared_ptr<Attempt> attempt = m_connecting.value(id)) {
        if (attempt->cancelled) {
            // A disconnect came first: let it finish, then this is a connect of its own.
            const std::shared_ptr<bool> alive = m_alive;
            AsyncResult<Done> ended = attempt->ended.waiter();
            co_await ended.wait();
            if (!*alive)
                throw cancelled(id);
            // Repeats all the checks, since the configuration may have changed during the wait. If
            // several callers waited, the first to get here starts the connect and the others
            // share it.
            co_await connectToServer(id);
            co_return;
        }
        // A second connect while the first is under way waits for it instead of starting another client.
        AsyncResult<Done> sharer;
        // Receives the same success or the same exception as the connect under way, including its
        // cancellation. No member is used after this wait, so the alive flag is not needed.
        attempt->sharers.push_back(sharer);
        co_await sharer.wait();
        co_return;
    }
    if (const std::shared_ptr<Closing> closing = m_closing.value(id)) {
        // A server never has two transports: the old one closes first.
        const std::shared_ptr<bool> alive = m_alive;
        AsyncResult<Done> ended = closing->ended.waiter();
        co_await ended.wait();
        if (!*alive)
            throw cancelled(id);
        co_await connectToServer(id);
        co_return;
    }

    if (const ConnectedServer* record = findRecord(id)) {
        if (record->isConnected()) {
            log().info(QStringLiteral("Server %1 is already connected").arg(quoted(id)));
            co_return;
        }
        // The server went away: release the dead record and connect anew.
        log().info(QStringLiteral("Server %1 lost its connection; connecting again").arg(quoted(id)));
        const std::shared_ptr<bool> alive = m_alive;
        // Takes the ordinary way of closing, so the dead record disappears with a signal and its
        // client is closed before a new one is made.
        co_await disconnectFromServer(id);
        if (!*alive)
            throw cancelled(id);
        co_await connectToServer(id);
        co_return;
    }

    // Copied because the store may replace its list while the connect is waiting. A disabled entry
    // is refused only here, so asking for one that is still connected succeeds.
    const McpServerConfig server = *found;
    if (!server.enabled())
        throw McpException(QStringLiteral("Server %1 is disabled").arg(quoted(id)));
    const QStringList missing = m_store.missingInputs(id);
    if (!missing.isEmpty())
        throw McpException(
            QStringLiteral("Server %1 requires inputs: %2").arg(quoted(id), missing.join(QStringLiteral(", "))));

    auto attempt = std::make_shared<Attempt>();
    attempt->id = id;
    // Nothing waits between the lookups above and this insertion, so two callers cannot both get
    // past them and start a client.
    m_connecting.insert(id, attempt);
    const std::shared_ptr<bool> alive = m_alive;
    std::exception_ptr failure;
    try {
        co_await connectNew(server, attempt);
    } catch (...) {
        // Kept rather than passed on at once: the id must be freed and the waiters released after
        // a failure too.
        failure = std::current_exception();
    }
    // The map may be used only while the manager exists, and only this connect's own entry is
    // removed.
    if (*alive && m_connecting.value(id) == attempt)
        m_connecting.remove(id);
    // The attempt has left the map by now, so no sharer can be added during the loop. The list
    // belongs to the attempt, which this frame holds, so sharers get their answer even when the
    // manager is gone.
    for (AsyncResult<Done>& sharer : attempt->sharers) {
        if (failure)
            sharer.reject(failure);
        else
            sharer.resolve(Done{});
    }
    // Drops the attempt's hold on the client; after a success the record has its own.
    attempt->client.reset();
    // Comes last because a waiting connect or disconnect expects the id to be free by then.
    attempt->ended.happen();
    if (failure)
        std::rethrow_exception(failure);
}

// Obtains a client, has a record made from it and publishes that record. The checks are
// connectToServer()'s task, which also cleans up the attempt whatever happens here.
QCoro::Task<> McpConnectionManager::connectNew(McpServerConfig server, std::shared_ptr<Attempt> attempt)
{
    const QString id = server.id();
    log().info(QStringLiteral("Connecting to MCP server: %1").arg(id));
    try {
        std::shared_ptr<McpClient> client;
        // A bundled server is started from a registered entry point and gets a single try; other
        // types go through the retry loop.
        if (server.type() == QLatin1String("bundled_isolate")) {
            client = co_await connectBundled(server, attempt);
        } else {
            // Settings and input values are read once for all tries. A value changed later takes
            // effect at the next connect.
            const McpClientSettings settings = m_builder.clientSettings();
            const McpTransportSettings transport = m_builder.transportSettingsFor(server, m_store.inputValues());
            std::exception_ptr failure;
            try {
                client = co_await connectWithRetry(settings, transport, attempt);
            } catch (...) {
                failure = std::current_exception();
            }
            if (failure) {
                // Closing the client makes the running try fail with an error of its own. Testing
                // for a cancel first keeps a disconnect on request from being counted as a failed
                // connection.
                attempt->throwIfCancelled();
                const McpException mapped = mapError(failure);
                serviceLocator().get<AnalyticsService>().logMcpConnection(false);
                log().error(QStringLiteral("Failed to connect to MCP server: %1").arg(id), mapped.toString());
                throw mapped;
            }
        }

        ConnectedServer record = co_await makeRecord(server, client, attempt);
        // A cancelled attempt has left makeRecord() by exception, so a disconnect or the manager's
        // destruction during the waits does not end in a record being added.
        m_connected.push_back(std::move(record));
        // The first connection becomes the active one; later ones do not displace it.
        if (!m_activeServerId)
            m_activeServerId = id;
        serviceLocator().get<AnalyticsService>().logMcpConnection(true);
        log().info(QStringLiteral("✓ Connected to MCP server: %1").arg(id));
        // Emitted after the list and the active id are set, so slots see the finished state.
        Q_EMIT connectionsChanged();
    } catch (...) {
        if (attempt->cancelled)
            log().info(QStringLiteral("Connecting to MCP server %1 was cancelled").arg(quoted(id)));
        else
            log().error(QStringLiteral("Error connecting to server %1").arg(quoted(id)), errorText(std::current_exception()));
        throw;
    }
}

// The tries of one connect, each over a fresh transport and client. They run here rather than in the
// client library so that a disconnect can close the try in progress and stop the ones to come.
QCoro::Task<std::shared_ptr<McpClient>> McpConnectionManager::connectWithRetry(McpClientSettings settings,
                                                                             McpTransportSettings transportSettings,
                                                                             std::shared_ptr<Attempt> attempt)
{
    // A setting of zero or less still gives one try. With 3 there are at most three tries and two
    // pauses.
    const int attempts = std::max(1, settings.maxAttempts);
    QString lastError;
    for (int n = 1; n <= attempts; ++n) {
        attempt->throwIfCancelled();
        std::shared_ptr<McpClient> client = shareClient(new McpClient(settings));
        // Stored before the first wait of the try, so that a cancel finds this client and not the
        // one before.
        attempt->client = client;
        std::unique_ptr<McpTransport> transport = createTransport(transportSettings);
        // C++ does not allow co_await inside a catch handler, so the error is noted and the
        // transport is closed after the try block.
        std::exception_ptr failure;
        bool fatal = false;
        try {
            co_await McpClient::startTransport(*transport, settings);
            // A cancel during the start must stop here, while the transport is still held by this
            // function and gets closed below.
            attempt->throwIfCancelled();
            // The client owns the transport from here and closes it itself when the handshake fails.
            co_await client->connect(std::move(transport));
            co_return client;
        } catch (const McpFatalConnectException&) {
            failure = std::current_exception();
            fatal = true;
        } catch (...) {
            failure = std::current_exception();
        }
        // Null once it was handed to the client. If it is still set, the try ended before the
        // handover and nobody else would close it.
        if (transport)
            co_await closeTransport(std::move(transport));
        // Placed before the warning, so a cancelled try is not logged as a failed one.
        attempt->throwIfCancelled();
        lastError = errorText(failure);
        log().warning(QStringLiteral("MCP connection attempt %1 of %2 failed").arg(n).arg(attempts), lastError);
        // Another attempt would meet the same refusal.
        if (fatal)
            std::rethrow_exception(failure);
        // There is no pause after the last try.
        if (n < attempts) {
            AsyncResult<Done> pause;
            attempt->pause = pause;
            // The timer and cancel() resolve the same result, and whichever comes first ends the
            // pause. The lambda owns a copy, so the timer may fire after this frame is gone. After
            // a cancel the check at the top of the loop ends the connect.
            QTimer::singleShot(settings.retryDelayMs, [pause]() mutable { pause.resolve(Done{}); });
            co_await pause.wait();
        }
    }
    // Reached only when each try has failed without a fatal error; the text carries the error of
    // the last one.
    throw McpProtocolException(QStringLiteral("Failed to connect after %1 attempts: %2").arg(attempts).arg(lastError));
}

QCoro::Task<std::shared_ptr<McpClient>> McpConnectionManager::connectBundled(McpServerConfig server,
                                                                           std::shared_ptr<Attempt> attempt)
{
    // For a bundled server the command is the key into the registry of entry points.
    const QString command = server.command().value_or(QString());
    const std::optional<McpEntryPoint> entryPoint = McpServerRegistry::getEntryPoint(command);
    if (!entryPoint)
        throw McpException(QStringLiteral("Entry point %1 not found in registry").arg(quoted(command)));
    auto transport = std::make_unique<IsolateTransport>(*entryPoint, McpTransportBuilder::bundledEnvironment(command));
    co_await transport->start();
    // No client existed during the start, so cancel() had nothing to close and the transport has
    // to be closed here. The call after it then throws.
    if (attempt->cancelled) {
        co_await closeTransport(std::move(transport));
        attempt->throwIfCancelled();
    }
    std::shared_ptr<McpClient> client = shareClient(new McpClient(m_builder.clientSettings()));
    // Stored before the handshake, so that a cancel can close the client while it is waiting.
    attempt->client = client;
    co_await client->connect(std::move(transport));
    co_return client;
}

// Asks a fresh client for all that a record holds. The tool list is required, and without it the
// session is closed and the error passed on; resources and prompts are optional and stay empty on
// failure.
QCoro::Task<ConnectedServer> McpConnectionManager::makeRecord(McpServerConfig server, std::shared_ptr<McpClient> client,
                                                              std::shared_ptr<Attempt> attempt)
{
    const QString id = server.id();
    attempt->client = client;
    const std::optional<McpServerInfo> report = co_await client->waitForConnectReport(5000);
    // Without a report in time the connect goes on, with the configured name and "unknown" for the
    // rest.
    const McpServerInfo info = report ? *report : McpServerInfo{server.name(), QStringLiteral("unknown"), QStringLiteral("unknown")};

    std::vector<McpTool> tools;
    std::exception_ptr toolFailure;
    try {
        // Inside the try block so that a cancel takes the same way out as a failed listing and the
        // client is closed.
        attempt->throwIfCancelled();
        tools = co_await client->listTools();
    } catch (...) {
        toolFailure = std::current_exception();
    }
    if (toolFailure) {
        // No record is made: close the session so no process, worker or remote session is left behind.
        co_await disconnectClient(client);
        // A cancel closes the client and so can be what made the listing fail; then the
        // cancellation is reported, not the listing error.
        attempt->throwIfCancelled();
        std::rethrow_exception(toolFailure);
    }

    std::vector<McpResource> resources;
    // A server that does not know the method merely lacks the feature, hence the debug level.
    // After a cancel, protocol errors are expected and are not logged as warnings.
    try {
        resources = co_await client->listResources();
    } catch (const McpProtocolException& e) {
        if (e.code() == rpc::kMethodNotFound)
            log().debug(QStringLiteral("Server %1 does not support resources").arg(quoted(id)));
        else if (!attempt->cancelled)
            log().warning(QStringLiteral("Failed to list resources for server %1: %2").arg(quoted(id), e.toString()));
    } catch (...) {
        log().warning(QStringLiteral("Unexpected error listing resources for server %1: %2")
                          .arg(quoted(id), errorText(std::current_exception())));
    }

    std::vector<McpPrompt> prompts;
    // Runs even if a cancel came during the listing of resources; the test below then discards the
    // result.
    try {
        prompts = co_await client->listPrompts();
    } catch (const McpProtocolException& e) {
        if (e.code() == rpc::kMethodNotFound)
            log().debug(QStringLiteral("Server %1 does not support prompts").arg(quoted(id)));
        else if (!attempt->cancelled)
            log().warning(QStringLiteral("Failed to list prompts for server %1: %2").arg(quoted(id), e.toString()));
    } catch (...) {
        log().warning(QStringLiteral("Unexpected error listing prompts for server %1: %2")
                          .arg(quoted(id), errorText(std::current_exception())));
    }

    // The last test for a cancel. No wait follows it, so the attempt is still wanted when the
    // record is built.
    if (attempt->cancelled) {
        co_await disconnectClient(client);
        attempt->throwIfCancelled();
    }
    co_return ConnectedServer{std::move(server), std::move(client), std::move(tools), std::move(resources),
                              std::move(prompts), QDateTime::currentDateTime(), info};
}

// ---------------------------------------------------------------------------------------------------
// Closing

QCoro::Task<> McpConnectionManager::cancel(std::shared_ptr<Attempt> attempt)
{
    // The flag comes before the pause and the client: the connect may resume because of either,
    // and without the flag it would start its next try.
    attempt->cancelled = true;
    attempt->pause.resolve(Done{});
    if (const std::shared_ptr<McpClient> client = attempt->client)
        co_await disconnectClient(client);
    // The connect notices at its next step and closes whatever it still holds.
    AsyncResult<Done> ended = attempt->ended.waiter();
    // Returns only when the connect has wound up, so a disconnect that went through here leaves no
    // transport of that try behind.
    co_await ended.wait();
}

QCoro::Task<> McpConnectionManager::disconnectFromServer(QString id)
{
    // A connect under way is cancelled, an open connection closed, a close already running waited
    // for, and an id with none of these only logged. In the first three cases the call waits for
    // the closing to end.
    if (const std::shared_ptr<Attempt> attempt = m_connecting.value(id)) {
        log().info(QStringLiteral("Disconnecting from MCP server: %1").arg(id));
        co_await cancel(attempt);
        log().info(QStringLiteral("✓ Disconnected from MCP server: %1").arg(id));
        co_return;
    }
    const ConnectedServer* record = findRecord(id);
    if (!record) {
        if (const std::shared_ptr<Closing> closing = m_closing.value(id)) {
            AsyncResult<Done> ended = closing->ended.waiter();
            co_await ended.wait();
            co_return;
        }
        log().warning(QStringLiteral("Server %1 is not connected").arg(quoted(id)));
        co_return;
    }
    log().info(QStringLiteral("Disconnecting from MCP server: %1").arg(id));
    // Copied first, because removing the record below leaves the pointer to it stale.
    const std::shared_ptr<McpClient> client = record->client;
    auto closing = std::make_shared<Closing>();
    // Entered before the record goes, so state() changes from Connected to Closing without a gap.
    // A slot of connectionsChanged that connects the id again therefore waits for this close.
    m_closing.insert(id, closing);
    std::exception_ptr failure;
    try {
        // The record goes before the first wait: its tools are no longer offered from here on.
        removeRecord(id);
        Q_EMIT connectionsChanged();
    } catch (...) {
        // An exception on the way must not keep the transport open, so it is held back until the
        // client is closed.
        failure = std::current_exception();
    }
    const std::shared_ptr<bool> alive = m_alive;
    if (client)
        co_await disconnectClient(client);
    // Belongs to the shared object and not to the manager, so waiters are released even if the
    // manager has been destroyed.
    closing->ended.happen();
    if (!*alive)
        co_return;
    // Only the entry made by this call is removed, not one that a later close of the same id may
    // have put there.
    if (m_closing.value(id) == closing)
        m_closing.remove(id);
    if (failure) {
        log().error(QStringLiteral("Error disconnecting from server %1").arg(quoted(id)), errorText(failure));
        std::rethrow_exception(failure);
    }
    log().info(QStringLiteral("✓ Disconnected from MCP server: %1").arg(id));
}

// If the active server goes, the one connected longest takes over. With a, b and c connected and a
// active, removing a makes b active, while removing c leaves a active.
void McpConnectionManager::removeRecord(const QString& id)
{
    m_connected.erase(std::remove_if(m_connected.begin(), m_connected.end(),
                                     [&](const ConnectedServer& server) { return server.id() == id; }),
                      m_connected.end());
    if (m_activeServerId == id) {
        if (m_connected.empty())
            m_activeServerId.reset();
        else
            m_activeServerId = m_connected.front().id();
    }
}

namespace {

// Shared by the parallel disconnects: each lowers `left` when it ends, and the one that reaches
// zero resolves `done`.
struct Gathering {
    int left = 0;
    std::exception_ptr firstFailure;
    AsyncResult<Done> done;
};

}  // namespace

QCoro::Task<> McpConnectionManager::disconnectAll()
{
    log().info(QStringLiteral("Disconnecting from all MCP servers"));
    // Collected beforehand because each disconnect changes the containers. An id must not appear
    // twice, or it would be closed and counted twice.
    QStringList ids;
    for (const ConnectedServer& server : m_connected)
        ids << server.id();
    for (const QString& id : m_connecting.keys())
        if (!ids.contains(id))
            ids << id;
    if (!ids.isEmpty()) {
        // Side by side: each removes its record before its first wait.
        auto gathering = std::make_shared<Gathering>();
        // Set to the full number before the first task starts. Tasks run at once up to their first
        // wait and may even end there; counting up in the loop could reach zero after the first of
        // two ids.
        gathering->left = int(ids.size());
        for (const QString& id : ids) {
            // The lambda captures nothing: its parameters are copied into the coroutine's frame,
            // whereas captures would vanish with the lambda object while the coroutine is still
            // suspended.
            [](McpConnectionManager* self, QString id, std::shared_ptr<Gathering> gathering) -> QCoro::Task<> {
                try {
                    co_await self->disconnectFromServer(id);
                } catch (...) {
                    // The other disconnects carry on after a failure, and only the first one is
                    // reported to the caller.
                    if (!gathering->firstFailure)
                        gathering->firstFailure = std::current_exception();
                }
                if (--gathering->left == 0)
                    gathering->done.resolve(Done{});
            }(this, id, gathering);
        }
        const std::shared_ptr<bool> alive = m_alive;
        co_await gathering->done.wait();
        if (!*alive)
            co_return;
        if (gathering->firstFailure)
            std::rethrow_exception(gathering->firstFailure);
    }
    m_activeServerId.reset();
    log().info(QStringLiteral("✓ Disconnected from all MCP servers"));
}

QCoro::Task<> McpConnectionManager::shutdown(int boundMs)
{
    // Set before anything is closed: a connect that waits for a close repeats its checks
    // afterwards and is refused here instead of opening the server again.
    m_shutDown = true;
    log().info(QStringLiteral("Closing all MCP connections"));
    AsyncResult<Done> finished;
    // Runs as a task of its own, so that the caller can stop waiting at the time limit while the
    // closes continue.
    [](McpConnectionManager* self, AsyncResult<Done> finished) -> QCoro::Task<> {
        // Closes that began before, from single disconnects.
        const QList<std::shared_ptr<Closing>> earlier = self->m_closing.values();
        try {
            co_await self->disconnectAll();
        } catch (...) {
            // Swallowed so that the earlier closes are still awaited and `finished` is resolved in
            // the end.
            log().debug(QStringLiteral("Closing MCP connections failed: %1").arg(errorText(std::current_exception())));
        }
        // These have no record any more, so disconnectAll() does not include them.
        for (const std::shared_ptr<Closing>& closing : earlier) {
            AsyncResult<Done> ended = closing->ended.waiter();
            co_await ended.wait();
        }
        finished.resolve(Done{});
    }(this, finished);
    // Resolves the same result as the task above, so the wait ends with the closes or after
    // boundMs, whichever is earlier.
    QTimer::singleShot(boundMs, [finished]() mutable { finished.resolve(Done{}); });
    const std::shared_ptr<bool> alive = m_alive;
    co_await finished.wait();
    if (!*alive)
        co_return;
    // Judged by what the containers still hold, not by which of the two ended the wait.
    if (!m_connected.empty() || !m_connecting.isEmpty() || !m_closing.isEmpty())
        log().warning(QStringLiteral("MCP connections still open after %1 ms").arg(boundMs),
                      (QStringList(m_connecting.keys()) + m_closing.keys()).join(QStringLiteral(", ")));
    else
        log().info(QStringLiteral("✓ All MCP connections closed"));
}

}  // namespace zarn

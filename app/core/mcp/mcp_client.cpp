/*
 * Speaks the client side of MCP over one transport at a time. connectShared() runs the handshake
 * that sets m_initialized; after it a request goes through requestRaw() to exchange(), which files
 * it in m_pending under a new id and sends it in the background. The answer, the time-out, a
 * failed send or the close takes the entry out and settles its result. When the session is lost,
 * requestRaw() has it renewed once and asks again. The client may be deleted during a wait, so
 * methods that need it afterwards check a QPointer first.
 */
#include "mcp_client.h"

#include "../logging/logger_service.h"
#include "../services/environment_service.h"
#include "core/services/service_locator.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <chrono>

namespace zarn::mcp {

namespace {

// Shared ownership lets a send or a close running in the background keep the transport alive after
// the client has let go of it.
std::shared_ptr<McpTransport> shareTransport(std::unique_ptr<McpTransport> transport)
{
    // Released from inside its own signals at times: free it from the event loop.
    return std::shared_ptr<McpTransport>(transport.release(), [](McpTransport* t) { t->deleteLater(); });
}

// A failed close is logged and goes no further, so callers may start this without awaiting it. The
// pointer is a parameter and keeps the transport alive until the close is done; null is accepted.
QCoro::Task<> closeQuietly(std::shared_ptr<McpTransport> transport)
{
    if (!transport)
        co_return;
    try {
        co_await transport->close();
    } catch (...) {
        serviceLocator().get<LoggerService>().debug(
            QStringLiteral("Closing an MCP transport failed: %1").arg(errorText(std::current_exception())));
    }
}

// Waits for the task, or fails with `timeoutText` (a time-out error) after timeoutMs (0: no bound).
// After a time-out the task runs on; the caller ends it by closing what it works on.
QCoro::Task<> bounded(QCoro::Task<> task, int timeoutMs, QString timeoutText)
{
    // The task and the timer settle the same result, and whichever comes first ends the wait.
    AsyncResult<Done> result;
    // Everything is passed as a parameter, not captured, because this coroutine may run on after
    // bounded() has failed with the time-out.
    [](QCoro::Task<> inner, AsyncResult<Done> r) -> QCoro::Task<> {
        try {
            co_await std::move(inner);
            r.resolve(Done{});
        } catch (...) {
            r.reject(std::current_exception());
        }
    }(std::move(task), result);
    std::unique_ptr<QTimer> timer;
    // A task that is done already needs no timer. The timer is a local of this coroutine and is
    // gone, unfired, once the wait is over.
    if (timeoutMs > 0 && !result.isDone()) {
        timer = std::make_unique<QTimer>();
        timer->setSingleShot(true);
        QObject::connect(timer.get(), &QTimer::timeout, [result, timeoutText]() mutable {
            result.reject(std::make_exception_ptr(McpProtocolException(timeoutText, rpc::kRequestTimeout)));
        });
        timer->start(timeoutMs);
    }
    co_await result.wait();
}

}  // namespace

Json McpClientSettings::defaultCapabilities()
{
    Json capabilities = Json::object();
    // Announcing roots means the server may ask for roots/list; handleServerRequest() answers that
    // with an empty list.
    Json roots = Json::object();
    roots["listChanged"] = true;
    capabilities["roots"] = roots;
    // No "sampling": the client answers sampling/createMessage with "method not found".
    return capabilities;
}

McpClientSettings McpClientSettings::fromEnvironment(const EnvironmentService& environment)
{
    McpClientSettings settings;
    // Taken over as milliseconds, without conversion. Settings not named here keep their defaults.
    settings.requestTimeoutMs = environment.mcpServerTimeout();
    settings.debugLogging = environment.debugMode();
    return settings;
}

McpClient::McpClient(McpClientSettings settings, QObject* parent) : QObject(parent), m_settings(std::move(settings))
{
    qRegisterMetaType<McpServerInfo>();
}

McpClient::~McpClient()
{
    // Callers still waiting for an answer are released first; with the client gone nothing else
    // would settle their results.
    failPending(QStringLiteral("Connection closed"), rpc::kConnectionClosed);
    if (m_transport) {
        // Keeps the transport's closed signal from reaching a client that is half destroyed.
        m_transport->disconnect(this);
        // Whatever the transport owns (a child process, sockets, a worker) goes with it.
        auto transport = std::move(m_transport);
        // Not awaited, as a destructor cannot suspend; the coroutine's copy of the pointer holds
        // the transport until it is closed.
        closeQuietly(transport);
    }
}

QCoro::Task<std::unique_ptr<McpClient>> McpClient::connectWithRetry(McpClientSettings settings,
                                                                     McpTransportSettings transport)
{
    // The factory owns a copy of the settings, because it is called again for each attempt, after
    // this function has returned.
    return connectWithRetry(std::move(settings), [transport]() { return createTransport(transport); });
}

QCoro::Task<std::unique_ptr<McpClient>> McpClient::connectWithRetry(McpClientSettings settings,
                                                                     McpTransportFactory factory)
{
    // At least one attempt is made, even when the settings say 0 or less.
    const int attempts = std::max(1, settings.maxAttempts);
    QString lastError;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        // Client and transport are new for each attempt, so no state of a failed one carries over.
        auto client = std::make_unique<McpClient>(settings);
        // Stands outside the try: when the factory itself throws, the call ends at once and is not
        // repeated.
        std::shared_ptr<McpTransport> transport = shareTransport(factory());
        std::exception_ptr failure;
        bool fatal = false;
        try {
            co_await startTransport(*transport, settings);
            // The client closes the transport itself when the handshake fails.
            co_await client->connectShared(transport);
            co_return client;
        } catch (const McpFatalConnectException&) {
            // A catch block cannot contain co_await, so the handlers just note the failure; the
            // close and the pause follow after them.
            failure = std::current_exception();
            fatal = true;
        } catch (...) {
            failure = std::current_exception();
        }
        // Needed when the start failed, since the client was not given the transport then.
        co_await closeQuietly(transport);
        lastError = errorText(failure);
        serviceLocator().get<LoggerService>().warning(
            QStringLiteral("MCP connection attempt %1 of %2 failed").arg(attempt).arg(attempts), lastError);
        // Another attempt would meet the same refusal.
        if (fatal)
            std::rethrow_exception(failure);
        // There is no pause after the last attempt: 3 attempts with a delay of 1000 ms pause for
        // 2000 ms in all.
        if (attempt < attempts)
            co_await QCoro::sleepFor(std::chrono::milliseconds(settings.retryDelayMs));
    }
    throw McpProtocolException(QStringLiteral("Failed to connect after %1 attempts: %2").arg(attempts).arg(lastError));
}

QCoro::Task<> McpClient::startTransport(McpTransport& transport, const McpClientSettings& settings)
{
    // A transport that cannot get going (an event stream that never names its endpoint) is given up
    // after the request time-out like any request.
    QCoro::Task<> starting = transport.start();
    co_await bounded(std::move(starting), settings.requestTimeoutMs, QStringLiteral("Timed out opening the connection"));
}

QCoro::Task<> McpClient::connect(std::unique_ptr<McpTransport> transport)
{
    co_await connectShared(shareTransport(std::move(transport)));
}

QCoro::Task<> McpClient::connectShared(std::shared_ptr<McpTransport> transport)
{
    // m_transport is empty again after disconnect(), a close by the peer or a failed handshake,
    // and the client can then be connected anew.
    if (m_transport)
        throw McpProtocolException(QStringLiteral("Client is already connected"));
    m_transport = std::move(transport);
    McpTransport* raw = m_transport.get();
    // Connected before the handshake, because the answer to initialize already comes in through
    // handleMessage().
    QObject::connect(raw, &McpTransport::messageReceived, this, &McpClient::handleMessage);
    QObject::connect(raw, &McpTransport::errorOccurred, this, &McpClient::handleTransportError);
    QObject::connect(raw, &McpTransport::closed, this, &McpClient::handleClosed);

    QPointer<McpClient> self(this);
    std::exception_ptr failure;
    try {
        co_await handshake();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // If the client was deleted meanwhile, its destructor has seen to the transport and just
        // the error is passed on.
        if (self) {
            m_initialized = false;
            m_serverInfo.reset();
            // Empty when the transport closed during the handshake, as handleClosed() has released
            // it by then.
            auto owned = std::move(m_transport);
            if (owned)
                owned->disconnect(this);
            failPending(QStringLiteral("Connection closed"), rpc::kConnectionClosed);
            co_await closeQuietly(owned);
        }
        std::rethrow_exception(failure);
    }
    if (!self)
        throw McpProtocolException(QStringLiteral("Client is not initialized"));
    // Kept as well as emitted, so that waitForConnectReport() also works when called after the
    // signal.
    m_lastReport = m_serverInfo;
    serviceLocator().get<LoggerService>().debug(QStringLiteral("MCP server %1 %2 speaks protocol %3")
                                        .arg(m_serverInfo->name, m_serverInfo->version, m_serverInfo->protocolVersion));
    Q_EMIT connectReported(*m_serverInfo);
}

QCoro::Task<> McpClient::handshake()
{
    Json params = Json::object();
    params["protocolVersion"] = kProtocolVersion;
    params["capabilities"] = m_settings.capabilities;
    Json clientInfo = Json::object();
    clientInfo["name"] = toStd(m_settings.clientName);
    clientInfo["version"] = toStd(m_settings.clientVersion);
    params["clientInfo"] = clientInfo;

    QPointer<McpClient> self(this);
    Json result;
    try {
        // Calls exchange() directly. request() would demand the initialized state this handshake
        // has yet to reach, and requestRaw() would wait for the renewal that this handshake may
        // itself be part of, and so never end.
        result = co_await exchange(QStringLiteral("initialize"), params, std::nullopt);
    } catch (const McpProtocolException& e) {
        // A server that answers our revision with an error will answer every attempt the same way.
        if (e.code() && e.message().contains(QLatin1String("protocol version"), Qt::CaseInsensitive))
            throw McpFatalConnectException(
                QStringLiteral("The server refused protocol version %1: %2").arg(QLatin1String(kProtocolVersion), e.message()),
                e.code());
        throw;
    }
    if (!self)
        throw McpProtocolException(QStringLiteral("Client is not initialized"));

    // The server may name another revision than the one offered; any on the supported list is
    // accepted and used from here on.
    const QString version = stringMember(result, "protocolVersion");
    if (!supportedProtocolVersions().contains(version))
        throw McpFatalConnectException(QStringLiteral("Server's protocol version is not supported: %1 (this client speaks %2)")
                                           .arg(version, supportedProtocolVersions().join(QStringLiteral(", "))));
    const Json info = result.is_object() && result.contains("serverInfo") ? result["serverInfo"] : Json::object();
    m_serverInfo = McpServerInfo{stringMember(info, "name", QStringLiteral("unknown")),
                                 stringMember(info, "version", QStringLiteral("unknown")), version};
    // Anything but an object becomes an empty one, so requireCapability() can search it and
    // refuses each capability.
    m_serverCapabilities = result.is_object() && result.contains("capabilities") && result["capabilities"].is_object()
        ? result["capabilities"]
        : Json::object();
    m_instructions = stringMember(result, "instructions");
    // Set before the notification below is sent, so that message already goes out under the agreed
    // revision.
    if (m_transport)
        m_transport->setProtocolVersion(version);
    // Requests are allowed while the notification is still on its way. If sending it fails, the
    // handshake fails, and connectShared() takes the flag back.
    m_initialized = true;
    co_await notify(QStringLiteral("notifications/initialized"), Json());
}

QCoro::Task<> McpClient::renewSession()
{
    // Several requests may find the session lost at the same time. The first one runs the
    // handshake, and the others share its outcome, success or failure.
    if (m_renewing) {
        AsyncResult<Done> shared = *m_renewing;
        co_await shared.wait();
        co_return;
    }
    AsyncResult<Done> renewing;
    m_renewing = renewing;
    serviceLocator().get<LoggerService>().info(QStringLiteral("The MCP server lost the session; starting a new one"));
    QPointer<McpClient> self(this);
    std::exception_ptr failure;
    try {
        co_await handshake();
    } catch (...) {
        failure = std::current_exception();
    }
    // Cleared before the result is settled, so a caller that wakes up and sends again does not
    // find a renewal that is already over.
    if (self)
        m_renewing.reset();
    if (failure) {
        renewing.reject(failure);
        // Without a session the connection is over: show it as closed.
        if (self && m_transport)
            closeQuietly(m_transport);
        std::rethrow_exception(failure);
    }
    renewing.resolve(Done{});
}

QCoro::Task<std::optional<McpServerInfo>> McpClient::waitForConnectReport(int timeoutMs)
{
    // A connection reported before this call counts as well, so a caller that comes late does not
    // wait for a signal already gone.
    if (m_lastReport)
        co_return std::as_const(m_lastReport);
    auto report = co_await qCoro(this, &McpClient::connectReported, std::chrono::milliseconds(timeoutMs));
    // Empty when the time ran out before a report came.
    if (!report)
        co_return std::nullopt;
    co_return std::optional<McpServerInfo>(*report);
}

void McpClient::ensureInitialized() const
{
    if (!m_initialized || !m_transport)
        throw McpProtocolException(QStringLiteral("Client is not initialized"));
}

void McpClient::requireCapability(const char* capability, const QString& what) const
{
    // Comes first, because before the handshake the capabilities are empty and the error would
    // blame the server for it.
    ensureInitialized();
    // An empty object counts as support, so "tools": {} passes, while "tools": null or a missing
    // member is refused.
    if (!m_serverCapabilities.contains(capability) || m_serverCapabilities[capability].is_null())
        throw McpProtocolException(QStringLiteral("Server does not support %1").arg(what));
}

QCoro::Task<std::vector<Json>> McpClient::listAll(QString method, const char* member)
{
    std::vector<Json> items;
    std::optional<std::string> cursor;
    // Servers page long lists; a repeated cursor ends the walk rather than looping forever.
    std::vector<std::string> seen;
    // A server that hands out new cursors forever is not followed forever either.
    constexpr int kMaxPages = 1000;
    int pages = 0;
    do {
        Json params = Json::object();
        if (cursor)
            params["cursor"] = *cursor;
        // g++ 12 mishandles temporaries of a conditional inside co_await: build the value first.
        Json requestParams;
        // The first page is asked for with null params, later ones with an object holding the
        // cursor.
        if (cursor)
            requestParams = params;
        QPointer<McpClient> self(this);
        const Json result = co_await request(method, requestParams);
        // The next round would call request() on the client, which may have been deleted during
        // the wait.
        if (!self)
            throw McpProtocolException(QStringLiteral("Client is not initialized"));
        // A page without a usable list adds nothing, yet the walk goes on if it names a next
        // cursor.
        if (result.is_object() && result.contains(member) && result[member].is_array())
            for (const Json& item : result[member])
                items.push_back(item);
        cursor.reset();
        if (result.is_object() && result.contains("nextCursor") && result["nextCursor"].is_string()) {
            // All cursors are remembered, not just the last, so a cycle is caught too: a server
            // that answers A, B, A is left after the third page.
            const std::string next = result["nextCursor"].get<std::string>();
            if (std::find(seen.begin(), seen.end(), next) == seen.end()) {
                seen.push_back(next);
                cursor = next;
            }
        }
        // Counts pages that lead to another. The thousandth still adds its items, and the list is
        // returned as far as it got.
        if (cursor && ++pages >= kMaxPages) {
            serviceLocator().get<LoggerService>().warning(
                QStringLiteral("MCP server keeps paging %1; stopped after %2 pages").arg(method).arg(kMaxPages));
            cursor.reset();
        }
    } while (cursor);
    co_return items;
}

namespace {
template <typename Item>
std::vector<Item> parsedAll(const std::vector<Json>& items)
{
    std::vector<Item> parsed;
    parsed.reserve(items.size());
    for (const Json& item : items)
        parsed.push_back(Item::fromJson(item));
    return parsed;
}
}  // namespace

QCoro::Task<std::vector<McpTool>> McpClient::listTools()
{
    // Fails before anything is sent. The exception is raised inside the coroutine, so a caller
    // meets it on awaiting the task, not on making the call.
    requireCapability("tools", QStringLiteral("tools"));
    co_return parsedAll<McpTool>(co_await listAll(QStringLiteral("tools/list"), "tools"));
}

QCoro::Task<std::vector<McpResource>> McpClient::listResources()
{
    requireCapability("resources", QStringLiteral("resources"));
    co_return parsedAll<McpResource>(co_await listAll(QStringLiteral("resources/list"), "resources"));
}

QCoro::Task<std::vector<McpPrompt>> McpClient::listPrompts()
{
    requireCapability("prompts", QStringLiteral("prompts"));
    co_return parsedAll<McpPrompt>(co_await listAll(QStringLiteral("prompts/list"), "prompts"));
}

QCoro::Task<McpCallToolResult> McpClient::callTool(QString name, Json arguments)
{
    requireCapability("tools", QStringLiteral("tools"));
    Json params = Json::object();
    params["name"] = toStd(name);
    // Anything but an object, null included, is sent as an empty object, so the member is never
    // missing.
    params["arguments"] = arguments.is_object() ? arguments : Json::object();
    const Json result = co_await request(QStringLiteral("tools/call"), params);
    co_return McpCallToolResult::fromJson(result);
}

QCoro::Task<McpGetPromptResult> McpClient::getPrompt(QString name, Json arguments)
{
    requireCapability("prompts", QStringLiteral("prompts"));
    Json params = Json::object();
    params["name"] = toStd(name);
    // Unlike in callTool(), empty arguments and ones that are no object are left out altogether.
    if (arguments.is_object() && !arguments.empty())
        params["arguments"] = arguments;
    const Json result = co_await request(QStringLiteral("prompts/get"), params);
    co_return McpGetPromptResult::fromJson(result);
}

QCoro::Task<McpReadResourceResult> McpClient::readResource(QString uri)
{
    requireCapability("resources", QStringLiteral("resources"));
    Json params = Json::object();
    params["uri"] = toStd(uri);
    const Json result = co_await request(QStringLiteral("resources/read"), params);
    co_return McpReadResourceResult::fromJson(result);
}

QCoro::Task<> McpClient::ping()
{
    ensureInitialized();
    // The content of the answer does not matter; a server that stays silent makes this fail with
    // the time-out.
    co_await request(QStringLiteral("ping"), Json());
}

QCoro::Task<Json> McpClient::request(QString method, Json params, std::optional<int> timeoutMs)
{
    ensureInitialized();
    co_return co_await requestRaw(std::move(method), std::move(params), timeoutMs);
}

QCoro::Task<Json> McpClient::requestRaw(QString method, Json params, std::optional<int> timeoutMs)
{
    QPointer<McpClient> self(this);
    // A request sent during a renewal would still go out under the lost session. If the renewal
    // fails, this request fails with the same error.
    if (m_renewing) {
        AsyncResult<Done> renewing = *m_renewing;
        co_await renewing.wait();
        if (!self)
            throw McpProtocolException(QStringLiteral("Client is not initialized"));
    }
    std::optional<Json> answer;
    std::exception_ptr lost;
    try {
        // Method and params are passed as copies, because the second try below needs them again.
        answer = co_await exchange(method, params, timeoutMs);
    } catch (const McpSessionExpiredException&) {
        lost = std::current_exception();
    }
    if (answer)
        co_return std::move(*answer);
    if (!self)
        std::rethrow_exception(lost);
    // The server restarted or dropped our session: start a new one once, then ask again.
    co_await renewSession();
    if (!self)
        throw McpProtocolException(QStringLiteral("Client is not initialized"));
    // Outside any try: a session lost again right after its renewal is reported to the caller
    // instead of being renewed without end.
    co_return co_await exchange(method, params, timeoutMs);
}

QCoro::Task<Json> McpClient::exchange(QString method, Json params, std::optional<int> timeoutMs)
{
    if (!m_transport)
        throw McpProtocolException(QStringLiteral("Client is not initialized"));
    // Ids keep growing, across renewals too, so a late answer to a request that timed out cannot
    // be taken for the answer to a newer one.
    const qint64 id = ++m_nextId;
    Pending pending;
    pending.method = method;
    // The clock runs from here, whatever the transport does with the message (waits for a request
    // slot, for headers that never come, for a stream that never ends).
    const int timeout = timeoutMs.value_or(m_settings.requestTimeoutMs);
    // Zero or less sets no time-out; the wait then ends by the answer, a failed send or the close.
    if (timeout > 0) {
        pending.timer = new QTimer(this);
        pending.timer->setSingleShot(true);
        // Holds the id and not the entry, which may be gone by then; expire() looks it up.
        QObject::connect(pending.timer, &QTimer::timeout, this, [this, id]() { expire(id); });
        pending.timer->start(timeout);
    }
    // Copied out first, because a send that fails at once erases the entry before
    // sendInBackground() returns.
    AsyncResult<Json> result = pending.result;
    // Filed before the send, since an answer finds its request through this map and may come in
    // while the send is still under way.
    m_pending.emplace(id, pending);
    sendInBackground(rpc::request(Json(id), method, params), id);
    // Settled by the answer, the time-out, a failed send or the close; nothing of `this` is touched after it.
    co_return co_await result.wait();
}

void McpClient::expire(qint64 id)
{
    auto it = m_pending.find(id);
    // The answer got there first.
    if (it == m_pending.end())
        return;
    // Copied, as rejectPending() erases the entry it is read from.
    const QString method = it->second.method;
    rejectPending(id, std::make_exception_ptr(McpProtocolException(QStringLiteral("Request timed out"), rpc::kRequestTimeout)));
    if (!m_transport || m_transport->isClosed())
        return;
    // Free what the exchange holds (its HTTP stream, its request slot) ...
    m_transport->cancelRequest(Json(id));
    // ... and tell the server it may stop working on it (never for the handshake itself).
    if (method == QLatin1String("initialize") || !m_transport)
        return;
    Json params = Json::object();
    params["requestId"] = id;
    params["reason"] = "Request timed out";
    // Sent without an id: if this fails, no request is affected and the failure is just logged.
    sendInBackground(rpc::notification(QStringLiteral("notifications/cancelled"), params), std::nullopt);
}

void McpClient::rejectPending(qint64 id, std::exception_ptr error)
{
    // An id that is no longer filed is left alone, so when time-out, failed send and answer
    // compete, the first one settles the request.
    auto it = m_pending.find(id);
    if (it == m_pending.end())
        return;
    // Taken out of the map before the rejection, since a caller that wakes up on it may send
    // another request and change m_pending.
    Pending failed = it->second;
    m_pending.erase(it);
    if (failed.timer)
        failed.timer->deleteLater();
    failed.result.reject(error);
}

void McpClient::sendInBackground(Json message, std::optional<qint64> requestId)
{
    // Its own copy keeps the transport alive for the length of the send, even if the client
    // releases it meanwhile.
    std::shared_ptr<McpTransport> transport = m_transport;
    if (!transport) {
        if (requestId)
            rejectPending(*requestId, std::make_exception_ptr(McpProtocolException(QStringLiteral("Client is not initialized"))));
        return;
    }
    logTraffic("→", message);
    // Nobody waits for the send itself: a request waits for its answer (bounded by its time-out), and
    // answers and notifications never hold up anything.
    [](QPointer<McpClient> self, std::shared_ptr<McpTransport> t, Json m, std::optional<qint64> id) -> QCoro::Task<> {
        std::exception_ptr failure;
        try {
            co_await t->send(std::move(m));
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure)
            co_return;
        // A request fails at once with the cause, so its caller need not sit out the time-out. A
        // failed answer or notification is logged. When the client is gone, its destructor has
        // already failed the request.
        if (self && id)
            self->rejectPending(*id, failure);
        else if (!id)
            serviceLocator().get<LoggerService>().debug(QStringLiteral("Sending an MCP message failed: %1").arg(errorText(failure)));
    }(QPointer<McpClient>(this), transport, std::move(message), requestId);
}

QCoro::Task<> McpClient::notify(QString method, Json params)
{
    // Unlike sendInBackground(), waits for the send and passes its failure on; handshake() counts
    // on that. The local copy of the pointer holds the transport during the wait.
    std::shared_ptr<McpTransport> transport = m_transport;
    if (!transport)
        throw McpProtocolException(QStringLiteral("Client is not initialized"));
    Json message = rpc::notification(method, params);
    logTraffic("→", message);
    QCoro::Task<> sending = transport->send(std::move(message));
    const QString timeoutText = QStringLiteral("Sending %1 timed out").arg(method);
    co_await bounded(std::move(sending), m_settings.requestTimeoutMs, timeoutText);
}

void McpClient::logTraffic(const char* direction, const Json& message) const
{
    if (m_settings.debugLogging)
        // Keys and tokens in the traffic (tool arguments, results) are masked like any logged data.
        serviceLocator().get<LoggerService>().trace(
            QStringLiteral("MCP %1 %2").arg(QString::fromUtf8(direction), fromStd(LoggerService::sanitizeData(message).dump())));
}

void McpClient::handleMessage(const Json& message)
{
    logTraffic("←", message);
    if (rpc::isResponse(message)) {
        handleResponse(message);
    } else if (rpc::isRequest(message)) {
        handleServerRequest(message);
    } else if (rpc::isNotification(message)) {
        // A notification without params reaches the receivers as one with an empty object.
        const Json params = message.contains("params") ? message["params"] : Json::object();
        Q_EMIT notificationReceived(stringMember(message, "method"), params);
    } else {
        serviceLocator().get<LoggerService>().debug(QStringLiteral("Ignoring a malformed MCP message: %1").arg(fromStd(message.dump()).left(200)));
    }
}

void McpClient::handleResponse(const Json& message)
{
    const Json& id = message["id"];
    // exchange() gives out integers alone, so a string or null id cannot be one of ours. The type
    // is tested first because get() throws on a wrong one.
    if (!id.is_number_integer()) {
        serviceLocator().get<LoggerService>().debug(QStringLiteral("MCP answer for an unknown request: %1").arg(fromStd(id.dump())));
        return;
    }
    auto it = m_pending.find(id.get<qint64>());
    // Happens when the request has timed out already or the server answers twice; the connection
    // goes on.
    if (it == m_pending.end()) {
        serviceLocator().get<LoggerService>().debug(QStringLiteral("MCP answer for an unknown request: %1").arg(fromStd(id.dump())));
        return;
    }
    // Out of the map before it is settled, for the same reason as in rejectPending().
    Pending pending = it->second;
    m_pending.erase(it);
    if (pending.timer)
        pending.timer->deleteLater();
    if (message.contains("error")) {
        const Json& error = message["error"];
        std::optional<int> code;
        // A missing code or one that is no integer stays empty, and handshake() then does not
        // treat the error as a final refusal.
        if (error.is_object() && error.contains("code") && error["code"].is_number_integer())
            code = error["code"].get<int>();
        QString text = stringMember(error, "message", QStringLiteral("Unknown error"));
        pending.result.reject(std::make_exception_ptr(McpProtocolException(text, code)));
    } else {
        pending.result.resolve(message["result"]);
    }
}

void McpClient::handleServerRequest(const Json& message)
{
    const QString method = stringMember(message, "method");
    // Sent back just as it came, whether number or string, so that the server can match the
    // answer.
    const Json id = message["id"];
    Json answer;
    if (method == QLatin1String("ping")) {
        answer = rpc::result(id, Json::object());
    } else if (method == QLatin1String("roots/list")) {
        Json result = Json::object();
        result["roots"] = Json::array();
        answer = rpc::result(id, result);
    } else {
        answer = rpc::error(id, rpc::kMethodNotFound, QStringLiteral("Method not found: %1").arg(method));
    }
    // No id is passed, because this one belongs to the server and could equal one of ours in
    // m_pending.
    sendInBackground(answer, std::nullopt);
}

void McpClient::handleTransportError(const QString& error)
{
    // An error by itself leaves the connection and its pending requests as they are; the end is
    // reported separately and handled by handleClosed().
    serviceLocator().get<LoggerService>().warning(QStringLiteral("MCP transport error"), error);
    Q_EMIT errorOccurred(error);
}

void McpClient::handleClosed()
{
    m_initialized = false;
    // Read while the transport is still held; releaseTransport() below gives it up.
    const QString reason = m_transport ? m_transport->closeReason() : QString();
    failPending(reason.isEmpty() ? QStringLiteral("Connection closed") : QStringLiteral("Connection closed: %1").arg(reason),
                rpc::kConnectionClosed);
    releaseTransport();
    // Emitted last, when pending requests have failed and m_transport is empty, so a receiver may
    // connect the client again or delete it.
    Q_EMIT closed();
}

void McpClient::failPending(const QString& message, int code)
{
    // Emptied before the first rejection: a caller that wakes up may file a new request, which
    // must neither disturb this loop nor fail with the old ones.
    auto pending = std::move(m_pending);
    m_pending.clear();
    for (auto& [id, entry] : pending) {
        if (entry.timer)
            entry.timer->deleteLater();
        entry.result.reject(std::make_exception_ptr(McpProtocolException(message, code)));
    }
}

void McpClient::releaseTransport()
{
    if (!m_transport)
        return;
    // The close started below may emit closed again, which must not lead back into handleClosed().
    m_transport->disconnect(this);
    auto transport = std::move(m_transport);
    // The peer closed: still release what the transport holds (a process that lingers, a worker);
    // a later disconnect() waits for that.
    AsyncResult<Done> closing;
    m_closing = closing;
    // Uses no member of the client, which may be gone before the transport has finished closing.
    [](std::shared_ptr<McpTransport> t, AsyncResult<Done> done) -> QCoro::Task<> {
        co_await closeQuietly(t);
        done.resolve(Done{});
    }(transport, closing);
}

QCoro::Task<> McpClient::disconnect()
{
    m_initialized = false;
    failPending(QStringLiteral("Connection closed"), rpc::kConnectionClosed);
    auto transport = std::move(m_transport);
    if (!transport) {
        // Closed by the peer, or by a disconnect still under way: wait for that close.
        if (m_closing) {
            // Waits on a copy, because the client and its member may be gone before the close is
            // done.
            AsyncResult<Done> closing = *m_closing;
            co_await closing.wait();
        }
        co_return;
    }
    transport->disconnect(this);
    AsyncResult<Done> closing;
    // Kept so that a second disconnect() during this close waits for it instead of returning
    // early.
    m_closing = closing;
    // After this wait just locals are used, so the client may be deleted while the transport
    // closes.
    co_await closeQuietly(transport);
    closing.resolve(Done{});
}

}  // namespace zarn::mcp

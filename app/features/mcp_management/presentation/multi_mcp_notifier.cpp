/*
 * Keeps the state that the MCP servers screen shows and runs the person's operations against the
 * MultiMcpService. An operation usually marks itself as running, awaits the service, then clears
 * the mark and records either the new values or an error message. Changes reported by the
 * service's streams arrive separately, through the event loop, and are read from the service at
 * that moment. Both paths end in update, which replaces the state, refills the list models and
 * emits the change signals, so code that alters m_state directly would leave the models and the
 * screen behind.
 */
#include "multi_mcp_notifier.h"

#include "core/services/secure_storage_service.h"
#include "core/state/property_changes.h"
#include "features/mcp_management/domain/server_entry_builder.h"

#include <QElapsedTimer>
#include <QJSValue>

namespace zarn {

namespace {

// The message alone for the project's own failures, the text form for anything else.
QString messageOf(std::exception_ptr error)
{
    // Rethrowing is how the stored exception's type is found, since an exception_ptr cannot be
    // inspected directly. The pointer must not be null: rethrowing a null one is undefined
    // behaviour, which is why callers test it first or pass the exception being handled.
    try {
        std::rethrow_exception(error);
    } catch (const McpConfigurationException& e) {
        return e.message();
    } catch (const AppException& e) {
        return e.message();
    } catch (...) {
        return mcp::errorText(std::current_exception());
    }
}

// Gives the general text form without looking at the type, so a failure shown through this
// function can read differently from the same failure shown through messageOf.
QString textFormOf(std::exception_ptr error) { return mcp::errorText(error); }

// True as soon as one server refers to the backend key's input; an empty list gives false.
// changeServers uses it to decide whether that input has to be declared.
bool referencesZarnKey(const std::vector<McpServerConfig>& servers)
{
    return std::any_of(servers.begin(), servers.end(), [](const McpServerConfig& s) {
        return s.referencedInputs().contains(QLatin1String(kZarnKeyInputId));
    });
}

}  // namespace

// Takes the first state from the service before any stream is connected, so the models have their
// rows from the start. The four models are children of this object and are deleted with it.
MultiMcpNotifier::MultiMcpNotifier(MultiMcpService& service, SecureStorageService& secureStorage, QObject* parent)
    : QObject(parent), m_service(service), m_secureStorage(secureStorage),
      m_state(MultiMcpState::fromService(service)),
      m_serverModel(new ServerListModel(this)),
      m_toolModel(new CatalogueModel(CatalogueModel::Kind::Tools, this)),
      m_resourceModel(new CatalogueModel(CatalogueModel::Kind::Resources, this)),
      m_promptModel(new CatalogueModel(CatalogueModel::Kind::Prompts, this))
{
    m_state.takeMirror(service);
    // The service's stored JSON is only a fallback: text that the state already has is kept.
    if (m_state.configurationText.isEmpty() && service.configurationJson())
        m_state.configurationText = *service.configurationJson();
    refreshModels();

    // A stream tells that the service's value changed; the value itself is read when the event is
    // delivered (see onServiceEvent), so only the signal's arrival matters here.
    connect(&service, &MultiMcpService::serversStream, this, [this] {
        onServiceEvent([this](MultiMcpState& s) { s.connectedServers = m_service.connectedServers(); });
    });
    connect(&service, &MultiMcpService::toolsStream, this, [this] {
        onServiceEvent([this](MultiMcpState& s) { s.allTools = m_service.allTools(); });
    });
    connect(&service, &MultiMcpService::resourcesStream, this, [this] {
        onServiceEvent([this](MultiMcpState& s) { s.allResources = m_service.allResources(); });
    });
    connect(&service, &MultiMcpService::promptsStream, this, [this] {
        onServiceEvent([this](MultiMcpState& s) { s.allPrompts = m_service.allPrompts(); });
    });
    connect(&service, &MultiMcpService::configStream, this, [this] {
        // The three values belong to one configuration, so they are taken in a single update and
        // the screen does not see a new list with an old active server. The configuration text is
        // left alone here; followStoredText and loadConfiguration take care of it.
        onServiceEvent([this](MultiMcpState& s) {
            s.servers = m_service.servers();
            s.hasConfiguration = m_service.configuration().has_value();
            s.activeServerId = m_service.activeServerId();
        });
    });
    connect(&service, &MultiMcpService::inputsStream, this, [this] {
        onServiceEvent([this](MultiMcpState& s) { s.inputs = m_service.inputs(); });
    });
    connect(&service, &MultiMcpService::inputValuesStream, this, [this] {
        onServiceEvent([this](MultiMcpState& s) { s.inputValues = m_service.inputValues(); });
    });
}

// Queues the change on this object's event loop, so it runs after the current call has returned.
// Qt drops the queued call if the notifier is destroyed first. The error is read on delivery too,
// so a message set in the meantime is kept.
void MultiMcpNotifier::onServiceEvent(std::function<void(MultiMcpState&)> change)
{
    // Applied when delivered, with what the service holds then: a value carried since the event was
    // posted may be older than what an operation finished meanwhile has put on screen. A failure on
    // screen stays: the streams a failed operation itself fires must not wipe its message before it is
    // read. The person's next action (dismiss, retry, another operation) clears it.
    QMetaObject::invokeMethod(this, [this, change = std::move(change)] { update(change, m_state.error); }, Qt::QueuedConnection);
}

// The given error replaces the one on screen, and std::nullopt removes it. To show only a message,
// callers pass a change that does nothing.
void MultiMcpNotifier::update(const std::function<void(MultiMcpState&)>& change, std::optional<QString> error)
{
    // The change works on a copy, so if it throws, the current state, models and screen stay as
    // they were.
    MultiMcpState next = m_state;
    next.error = std::move(error);
    change(next);
    // Must be created before the state is replaced, as it stands for the values from before the
    // change. The signals go out only after the models are refilled, so a handler that reads both
    // finds them in step.
    const PropertyChanges changes(*this, "stateChanged()");
    m_state = std::move(next);
    refreshModels();
    changes.emitChanged(*this);
    Q_EMIT stateChanged();
}

// Copies what a connect or disconnect can alter straight from the service. Without it, the
// finished operation would show old lists until the queued stream events arrive.
void MultiMcpNotifier::takeConnections(MultiMcpState& state) const
{
    state.connectedServers = m_service.connectedServers();
    state.allTools = m_service.allTools();
    state.allResources = m_service.allResources();
    state.allPrompts = m_service.allPrompts();
    state.activeServerId = m_service.activeServerId();
}

// The text stays as it is if the service has no configuration, or has one but offers no JSON for
// it.
void MultiMcpNotifier::followStoredText(MultiMcpState& state) const
{
    // A server list changed through the dialogs or switches rewrites the stored document; the text
    // follows it, or a later "Replace Configuration" of the old text would drop those changes.
    if (m_service.configuration())
        state.configurationText = m_service.configurationJson().value_or(state.configurationText);
}

// Rebuilds every row from m_state in the order of the configured servers. It must not call update,
// which calls this method in turn.
void MultiMcpNotifier::refreshModels()
{
    std::vector<ServerRow> rows;
    rows.reserve(m_state.servers.size());
    for (const McpServerConfig& server : m_state.servers) {
        ServerRow row;
        row.id = server.id();
        row.name = server.name();
        row.type = server.type();
        row.enabled = server.enabled();
        row.connected = findConnectedServer(m_state.connectedServers, server.id()) != nullptr;
        // These marks are optional ids. An unset one equals no id, so at most the rows with the
        // marked id show the operation.
        row.connecting = m_state.connectingServerId == server.id();
        row.disconnecting = m_state.disconnectingServerId == server.id();
        row.testing = m_state.testingServerId == server.id();
        row.active = m_state.activeServerId == server.id();
        // Uses the quiet variant on purpose: safeMissingInputs reports a failure through update,
        // which would come back here and fail again without end.
        row.missingInputs = missingInputsOf(server.id());
        // A server that was never tested keeps an empty result, which differs from a failed test.
        if (m_state.testResults.contains(server.id()))
            row.test = m_state.testResults.value(server.id());
        rows.push_back(row);
    }
    m_serverModel->setRows(std::move(rows));
    // The three catalogues get the same connected servers; each picks its entries by the kind
    // given at construction.
    m_toolModel->setServers(m_state.connectedServers);
    m_resourceModel->setServers(m_state.connectedServers);
    m_promptModel->setServers(m_state.connectedServers);
}

// Puts a failed check on screen and returns an empty list, so for the caller "empty" means either
// nothing missing or not known. The caller then goes on to the service, and its closing update
// settles the message.
QStringList MultiMcpNotifier::safeMissingInputs(const QString& id)
{
    try {
        return m_service.missingInputs(id);
    } catch (...) {
        const QString message = messageOf(std::current_exception());
        update([](MultiMcpState&) {}, message);
        return {};
    }
}

// The silent counterpart for filling rows: a failure counts as nothing missing.
QStringList MultiMcpNotifier::missingInputsOf(const QString& id) const
{
    try {
        return m_service.missingInputs(id);
    } catch (...) {
        return {};
    }
}

// The id is taken by value because the coroutine outlives the calling expression once it suspends;
// a reference could dangle by the time the service answers.
QCoro::Task<> MultiMcpNotifier::connectToServer(QString id)
{
    update([&](MultiMcpState& s) { s.connectingServerId = id; });
    const QStringList missing = safeMissingInputs(id);
    // Stops before the service is asked to connect. With "a" and "b" missing, the message ends in
    // "before connecting: a, b", and the mark is cleared in the same update.
    if (!missing.isEmpty()) {
        update([](MultiMcpState& s) { s.connectingServerId.reset(); },
               QStringLiteral("Provide the following inputs before connecting: ") + missing.join(QStringLiteral(", ")));
        co_return;
    }
    // Keeps the exception alive after the handler has ended, so that it can be turned into a
    // message below. The other operations follow the same pattern.
    std::exception_ptr failure;
    try {
        co_await m_service.connectToServer(id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        update([](MultiMcpState& s) { s.connectingServerId.reset(); }, messageOf(failure));
        co_return;
    }
    // Clears the mark and takes the new connections in one update, so the card does not appear
    // idle and unconnected in between.
    update([this](MultiMcpState& s) {
        s.connectingServerId.reset();
        takeConnections(s);
    });
}

// Mirrors connectToServer without the input check. After a failure only the mark is cleared, and
// the connection lists stay as they were.
QCoro::Task<> MultiMcpNotifier::disconnectFromServer(QString id)
{
    update([&](MultiMcpState& s) { s.disconnectingServerId = id; });
    std::exception_ptr failure;
    try {
        co_await m_service.disconnectFromServer(id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        update([](MultiMcpState& s) { s.disconnectingServerId.reset(); }, messageOf(failure));
        co_return;
    }
    update([this](MultiMcpState& s) {
        s.disconnectingServerId.reset();
        takeConnections(s);
    });
}

QCoro::Task<> MultiMcpNotifier::disconnectAll()
{
    // There is no mark for this operation; the update only concerns the message left by an earlier
    // one.
    update([](MultiMcpState&) {});
    std::exception_ptr failure;
    try {
        co_await m_service.disconnectAll();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        update([](MultiMcpState&) {}, messageOf(failure));
        co_return;
    }
    update([](MultiMcpState& s) {
        s.connectedServers.clear();
        s.allTools.clear();
        s.allResources.clear();
        s.allPrompts.clear();
        s.activeServerId.reset();
    });
}

void MultiMcpNotifier::setActiveServer(const QString& id)
{
    // The service is asked first, so if it throws, the state keeps its previous active server.
    try {
        m_service.setActiveServer(id);
        update([&](MultiMcpState& s) { s.activeServerId = id; });
    } catch (...) {
        update([](MultiMcpState&) {}, textFormOf(std::current_exception()));
    }
}

// The outcome is both returned to the caller and stored for the card. A failed connection becomes
// a result with a message instead of an exception.
QCoro::Task<ServerTestResult> MultiMcpNotifier::testServerConnection(QString id)
{
    update([&](MultiMcpState& s) { s.testingServerId = id; });
    ServerTestResult result;
    const QStringList missing = safeMissingInputs(id);
    if (!missing.isEmpty()) {
        result.message = QStringLiteral("Missing inputs: ") + missing.join(QStringLiteral(", "));
    } else {
        std::exception_ptr failure;
        try {
            QElapsedTimer clock;
            if (m_service.isServerConnected(id)) {
                // A live connection is measured with a real round trip and left as it is.
                clock.start();
                co_await m_service.getServerTools(id);
                result.latencyMs = clock.elapsed();
            } else {
                // The clock is read before the disconnect, so the latency covers connecting only.
                // The server was not connected before the test, so it is disconnected again
                // afterwards.
                clock.start();
                co_await m_service.connectToServer(id);
                result.latencyMs = clock.elapsed();
                co_await m_service.disconnectFromServer(id);
            }
            result.success = true;
            result.message = QStringLiteral("Connection successful");
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            result.success = false;
            // The latency may already be set: if connecting took 120 ms and the disconnect then
            // failed, 120 would otherwise stay beside a failed result.
            result.latencyMs.reset();
            try {
                std::rethrow_exception(failure);
            } catch (const McpConfigurationException& e) {
                result.message = QStringLiteral("Configuration error: ") + e.message();
            } catch (...) {
                result.message = messageOf(failure);
            }
        }
    }
    // Inserting replaces an earlier result for the same id, so the card shows the latest test.
    update([&](MultiMcpState& s) {
        s.testResults.insert(id, result);
        s.testingServerId.reset();
    });
    co_return result;
}

// The shared end of adding, updating and removing a server. Callers set isConfigLoading
// beforehand, and the closing update here clears it on success and on failure.
QCoro::Task<> MultiMcpNotifier::changeServers(std::vector<McpServerConfig> servers, std::optional<QString> zarnKey)
{
    std::exception_ptr failure;
    try {
        // An absent or empty key leaves the stored value untouched.
        if (zarnKey && !zarnKey->isEmpty())
            co_await m_service.updateInputValue(QString::fromLatin1(kZarnKeyInputId), *zarnKey);
        // The input is declared only if a server refers to it and no input with that id exists
        // yet, which avoids a duplicate declaration.
        const bool declare = referencesZarnKey(servers)
            && std::none_of(m_service.inputs().begin(), m_service.inputs().end(),
                            [](const McpInputConfig& i) { return i.id == QLatin1String(kZarnKeyInputId); });
        // Must come before the declaration, because the document built below takes its servers
        // from the service.
        co_await m_service.updateServers(servers);
        if (declare) {
            // The header references the backend key by its input, whose value lives in the secure store.
            std::vector<McpInputConfig> inputs = m_service.inputs();
            McpInputConfig input;
            input.id = QString::fromLatin1(kZarnKeyInputId);
            input.type = QStringLiteral("password");
            input.description = QStringLiteral("ZARN API key");
            input.password = true;
            inputs.push_back(input);
            const QString text = McpConfiguration(m_service.servers(), inputs).toJsonText();
            co_await m_service.loadConfiguration(text);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // The text is brought up to date even after a failure, since the server list may have been
    // stored before a later step threw. The list itself is copied by the configStream handler, not
    // here.
    update([this](MultiMcpState& s) {
        s.isConfigLoading = false;
        followStoredText(s);
    }, failure ? std::optional<QString>(textFormOf(failure)) : std::nullopt);
}

QCoro::Task<> MultiMcpNotifier::addServer(McpServerConfig server, std::optional<QString> zarnKey)
{
    update([](MultiMcpState& s) { s.isConfigLoading = true; });
    // An id already in use ends the operation before the service is touched.
    if (const auto duplicate = duplicateIdError(m_state.servers, server.id())) {
        update([](MultiMcpState& s) { s.isConfigLoading = false; }, *duplicate);
        co_return;
    }
    std::vector<McpServerConfig> servers = m_state.servers;
    servers.push_back(server);
    co_await changeServers(std::move(servers), std::move(zarnKey));
}

// Looks the server up by the given id and replaces it in a copy of the list, so it keeps its
// position. An unknown id changes nothing and only clears the loading flag.
QCoro::Task<> MultiMcpNotifier::updateServer(QString id, McpServerConfig server, std::optional<QString> zarnKey)
{
    update([](MultiMcpState& s) { s.isConfigLoading = true; });
    std::vector<McpServerConfig> servers = m_state.servers;
    const auto it = std::find_if(servers.begin(), servers.end(), [&](const McpServerConfig& s) { return s.id() == id; });
    if (it == servers.end()) {
        update([](MultiMcpState& s) { s.isConfigLoading = false; });
        co_return;
    }
    *it = server;
    co_await changeServers(std::move(servers), std::move(zarnKey));
}

// An unknown id removes nothing, but the unchanged list is still passed on to the service.
QCoro::Task<> MultiMcpNotifier::removeServer(QString id)
{
    update([](MultiMcpState& s) { s.isConfigLoading = true; });
    std::vector<McpServerConfig> servers = m_state.servers;
    std::erase_if(servers, [&](const McpServerConfig& s) { return s.id() == id; });
    co_await changeServers(std::move(servers), std::nullopt);
}

// Works without the loading flag. An unknown id returns at once.
QCoro::Task<> MultiMcpNotifier::toggleServer(QString id, bool enabled)
{
    std::vector<McpServerConfig> servers = m_state.servers;
    const auto it = std::find_if(servers.begin(), servers.end(), [&](const McpServerConfig& s) { return s.id() == id; });
    if (it == servers.end())
        co_return;
    *it = it->copyWith(enabled);
    std::exception_ptr failure;
    try {
        co_await m_service.updateServers(servers);
    } catch (...) {
        failure = std::current_exception();
    }
    // Updates only after a failure or when the stored text differs from the one shown, which saves
    // a needless refresh of the models.
    if (failure)
        update([](MultiMcpState&) {}, textFormOf(failure));
    else if (m_service.configurationJson().value_or(m_state.configurationText) != m_state.configurationText)
        update([this](MultiMcpState& s) { followStoredText(s); });
}

// Returns whether the text was accepted. After a failure the previous text and servers stay on
// screen beside the message.
QCoro::Task<bool> MultiMcpNotifier::loadConfiguration(QString text)
{
    update([](MultiMcpState& s) { s.isConfigLoading = true; });
    std::exception_ptr failure;
    try {
        co_await m_service.loadConfiguration(text);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        update([](MultiMcpState& s) { s.isConfigLoading = false; }, messageOf(failure));
        co_return false;
    }
    update([&](MultiMcpState& s) {
        s.isConfigLoading = false;
        // The text as passed, unless a literal key had to move to the secure store: then its
        // rewritten form, so that the key is not shown again.
        s.configurationText = m_service.configurationJson().value_or(text);
        s.hasConfiguration = true;
        s.servers = m_service.servers();
        s.inputs = m_service.inputs();
        s.inputValues = m_service.inputValues();
        s.activeServerId = m_service.activeServerId();
    });
    co_return true;
}

// The flag deleteInputs is only handed to the service; the inputs held here are emptied either
// way.
QCoro::Task<bool> MultiMcpNotifier::clearConfiguration(bool deleteInputs)
{
    update([](MultiMcpState& s) { s.isConfigLoading = true; });
    std::exception_ptr failure;
    try {
        co_await m_service.clearConfiguration(deleteInputs);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        update([](MultiMcpState& s) { s.isConfigLoading = false; }, messageOf(failure));
        co_return false;
    }
    update([](MultiMcpState& s) {
        s.isConfigLoading = false;
        s.configurationText.clear();
        s.hasConfiguration = false;
        s.servers.clear();
        s.inputs.clear();
        s.inputValues.clear();
        s.activeServerId.reset();
    });
    co_return true;
}

QCoro::Task<> MultiMcpNotifier::refreshTools()
{
    update([](MultiMcpState& s) { s.isLoadingTools = true; });
    // The ids are collected first because the service's list may change while a request is
    // awaited, which could invalidate a loop running over it.
    QStringList ids;
    for (const ConnectedServer& server : m_service.connectedServers())
        ids << server.id();
    std::exception_ptr failure;
    try {
        // Servers are asked one after another, and the first failure skips the rest. With no
        // server connected the loop does nothing.
        for (const QString& id : std::as_const(ids))
            co_await m_service.getServerTools(id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        update([](MultiMcpState& s) { s.isLoadingTools = false; }, messageOf(failure));
        co_return;
    }
    update([this](MultiMcpState& s) {
        s.isLoadingTools = false;
        s.allTools = m_service.allTools();
    });
}

QCoro::Task<bool> MultiMcpNotifier::updateInputValue(QString inputId, QString value)
{
    std::exception_ptr failure;
    try {
        co_await m_service.updateInputValue(inputId, value);
    } catch (...) {
        failure = std::current_exception();
    }
    // Success needs no update here, as the new value is picked up by the inputValuesStream
    // handler.
    if (failure)
        update([](MultiMcpState&) {}, textFormOf(failure));
    co_return !failure;
}

void MultiMcpNotifier::refreshThen(const QJSValue& done)
{
    // The lambda captures nothing and gets its data as parameters. Parameters are kept in the
    // coroutine's frame, while captures would vanish with the temporary lambda at the first
    // suspension.
    [](QPointer<MultiMcpNotifier> self, QJSValue callback) -> QCoro::Task<> {
        co_await self->refreshTools();
        // The QPointer is null if the notifier was destroyed during the wait. The callback also
        // runs after a failed refresh, because refreshTools turns failures into a message.
        if (self && callback.isCallable())
            callback.call();
    }(this, done);
}

QString MultiMcpNotifier::serverName(const QString& id) const
{
    for (const McpServerConfig& server : m_state.servers)
        if (server.id() == id)
            return server.name();
    // An unknown id is returned as its own name, so the caller has something to show.
    return id;
}

// Empty without an active server. The name comes from the connected servers, so an active server
// that is not connected is shown by its id.
QString MultiMcpNotifier::activeServerName() const
{
    if (!m_state.activeServerId)
        return {};
    if (const ConnectedServer* server = findConnectedServer(m_state.connectedServers, *m_state.activeServerId))
        return server->config.name();
    return *m_state.activeServerId;
}

}  // namespace zarn

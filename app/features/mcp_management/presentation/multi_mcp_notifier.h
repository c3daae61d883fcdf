#pragma once

#include "mcp_list_models.h"
#include "multi_mcp_state.h"

#include <QCoroTask>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <functional>

namespace zarn {

class SecureStorageService;

// The state holder of the MCP servers screen: mirrors MultiMcpService, adds the screen's busy markers,
// test results and one error text, and runs every operation the screen offers. No operation throws:
// failures land in `error` (a test's in its result).
class MultiMcpNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(zarn::ServerListModel* servers READ serverModel CONSTANT)
    Q_PROPERTY(zarn::CatalogueModel* tools READ toolModel CONSTANT)
    Q_PROPERTY(zarn::CatalogueModel* resources READ resourceModel CONSTANT)
    Q_PROPERTY(zarn::CatalogueModel* prompts READ promptModel CONSTANT)
    Q_PROPERTY(bool isLoadingTools READ isLoadingTools NOTIFY isLoadingToolsChanged)
    Q_PROPERTY(bool isConfigLoading READ isConfigLoading NOTIFY isConfigLoadingChanged)
    Q_PROPERTY(QString error READ errorText NOTIFY errorChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY hasErrorChanged)
    Q_PROPERTY(bool hasConfiguration READ hasConfiguration NOTIFY hasConfigurationChanged)
    Q_PROPERTY(QString configurationText READ configurationText NOTIFY configurationTextChanged)
    Q_PROPERTY(QString activeServerId READ activeServerIdText NOTIFY activeServerIdChanged)
    Q_PROPERTY(QString activeServerName READ activeServerName NOTIFY activeServerNameChanged)
    Q_PROPERTY(int connectedCount READ connectedCount NOTIFY connectedCountChanged)
    Q_PROPERTY(int serverCount READ serverCount NOTIFY serverCountChanged)
    Q_PROPERTY(int toolCount READ toolCount NOTIFY toolCountChanged)
    Q_PROPERTY(int resourceCount READ resourceCount NOTIFY resourceCountChanged)
    Q_PROPERTY(int promptCount READ promptCount NOTIFY promptCountChanged)
public:
    MultiMcpNotifier(MultiMcpService& service, SecureStorageService& secureStorage, QObject* parent = nullptr);

    const MultiMcpState& state() const { return m_state; }
    MultiMcpService& service() { return m_service; }
    SecureStorageService& secureStorage() { return m_secureStorage; }

    QCoro::Task<> connectToServer(QString id);
    QCoro::Task<> disconnectFromServer(QString id);
    QCoro::Task<> disconnectAll();
    void setActiveServer(const QString& id);
    QCoro::Task<ServerTestResult> testServerConnection(QString id);
    // `zarnKey`: the backend key the entry's header references, to be stored as that input's value.
    QCoro::Task<> addServer(McpServerConfig server, std::optional<QString> zarnKey = std::nullopt);
    QCoro::Task<> updateServer(QString id, McpServerConfig server, std::optional<QString> zarnKey = std::nullopt);
    QCoro::Task<> removeServer(QString id);
    QCoro::Task<> toggleServer(QString id, bool enabled);
    // These three hand back whether they succeeded (a failure is in `error` either way).
    QCoro::Task<bool> loadConfiguration(QString text);
    QCoro::Task<bool> clearConfiguration(bool deleteInputs);
    QCoro::Task<> refreshTools();
    QCoro::Task<bool> updateInputValue(QString inputId, QString value);
    // The server's missing inputs; an unknown server sets `error` and gives none.
    QStringList safeMissingInputs(const QString& id);
    // The same for building a card: writes no state (a write on every build would loop).
    QStringList missingInputsOf(const QString& id) const;

    // The screen's buttons: start an operation without waiting for it.
    Q_INVOKABLE void connectServer(const QString& id) { connectToServer(id); }
    Q_INVOKABLE void disconnectServer(const QString& id) { disconnectFromServer(id); }
    Q_INVOKABLE void disconnectAllServers() { disconnectAll(); }
    Q_INVOKABLE void makeActive(const QString& id) { setActiveServer(id); }
    Q_INVOKABLE void testServer(const QString& id) { testServerConnection(id); }
    Q_INVOKABLE void setServerEnabled(const QString& id, bool enabled) { toggleServer(id, enabled); }
    Q_INVOKABLE void deleteServer(const QString& id) { removeServer(id); }
    Q_INVOKABLE void startRefresh() { refreshTools(); }
    Q_INVOKABLE void dismissError() { update([](MultiMcpState&) {}); }
    // The pull-to-refresh control: `done` runs when the refresh has ended.
    Q_INVOKABLE void refreshThen(const QJSValue& done);
    Q_INVOKABLE QString serverName(const QString& id) const;

    ServerListModel* serverModel() const { return m_serverModel; }
    CatalogueModel* toolModel() const { return m_toolModel; }
    CatalogueModel* resourceModel() const { return m_resourceModel; }
    CatalogueModel* promptModel() const { return m_promptModel; }
    bool isLoadingTools() const { return m_state.isLoadingTools; }
    bool isConfigLoading() const { return m_state.isConfigLoading; }
    QString errorText() const { return m_state.error.value_or(QString()); }
    bool hasError() const { return m_state.error.has_value(); }
    bool hasConfiguration() const { return m_state.hasConfiguration; }
    QString configurationText() const { return m_state.configurationText; }
    QString activeServerIdText() const { return m_state.activeServerId.value_or(QString()); }
    QString activeServerName() const;
    int connectedCount() const { return int(m_state.connectedServers.size()); }
    int serverCount() const { return int(m_state.servers.size()); }
    int toolCount() const { return int(m_state.allTools.size()); }
    int resourceCount() const { return int(m_state.allResources.size()); }
    int promptCount() const { return int(m_state.allPrompts.size()); }

Q_SIGNALS:
    // Every change of the state, for C++ observers; QML binds to the per-property signals below.
    void stateChanged();
    void isLoadingToolsChanged();
    void isConfigLoadingChanged();
    void errorChanged();
    void hasErrorChanged();
    void hasConfigurationChanged();
    void configurationTextChanged();
    void activeServerIdChanged();
    void activeServerNameChanged();
    void connectedCountChanged();
    void serverCountChanged();
    void toolCountChanged();
    void resourceCountChanged();
    void promptCountChanged();

private:
    // The next state: a copy of the current one with `error` cleared (unless given) and `change` applied.
    void update(const std::function<void(MultiMcpState&)>& change, std::optional<QString> error = std::nullopt);
    void takeConnections(MultiMcpState& state) const;
    void followStoredText(MultiMcpState& state) const;
    void refreshModels();
    // Runs `apply` with the next server list; `isConfigLoading` around it.
    QCoro::Task<> changeServers(std::vector<McpServerConfig> servers, std::optional<QString> zarnKey);
    // Queues a service event: the service may still be inside the operation that published it.
    void onServiceEvent(std::function<void(MultiMcpState&)> change);

    MultiMcpService& m_service;
    SecureStorageService& m_secureStorage;
    MultiMcpState m_state;
    ServerListModel* m_serverModel;
    CatalogueModel* m_toolModel;
    CatalogueModel* m_resourceModel;
    CatalogueModel* m_promptModel;
};

}  // namespace zarn

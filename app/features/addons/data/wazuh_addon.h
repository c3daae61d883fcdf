#pragma once

#include "core/services/addon/base_addon_service.h"
#include "wazuh_http_client.h"
#include "wazuh_models.h"

#include <QDateTime>
#include <QTimer>
#include <memory>
#include <optional>
#include <vector>

namespace zarn {

class LoggerService;

// The security monitor: signs in to a Wazuh server's REST API, fetches its agents and the most recent
// alerts at or above a minimum level, and fetches the alerts again at an interval.
//
// Credentials go only over https or to a loopback address. A token the server stops accepting (401)
// is renewed once per fetch. Whether the last alert fetch worked is kept, so that an empty list after
// a failed fetch never reads as "all is well".
class WazuhAddon : public SystemAddonService {
    Q_OBJECT
public:
    static constexpr const char* kId = "wazuh-siem";
    static constexpr int kDefaultPollingSeconds = 60;
    static constexpr int kMinimumPollingSeconds = 10;
    static constexpr int kDefaultAlertLevel = 7;
    static constexpr int kAlertLimit = 50;

    explicit WazuhAddon(LoggerService* logger = nullptr, QObject* parent = nullptr);
    ~WazuhAddon() override;

    static AddonManifest wazuhManifest();
    // The configured interval as used: not a whole number or below 1 gives 60, below 10 gives 10.
    static int pollingSeconds(const QVariantMap& configuration);
    static int minimumAlertLevel(const QVariantMap& configuration);

    std::vector<WazuhAgent> agents() const { return m_agents; }
    std::vector<WazuhAlert> recentAlerts() const { return m_alerts; }
    // The last alert fetch: when one last worked, and whether the latest failed (with its words).
    std::optional<QDateTime> lastAlertsSuccess() const { return m_lastAlertsSuccess; }
    bool lastAlertsFetchFailed() const { return m_alertsFailure.has_value(); }
    QString lastAlertsFailure() const { return m_alertsFailure.value_or(QString()); }
    bool isFetchingAlerts() const { return m_fetchingAlerts; }
    bool isPolling() const { return m_timer.isActive(); }
    int pollingIntervalSeconds() const { return m_timer.interval() / 1000; }

    // What one polling tick does; false (and nothing sent) while a fetch still runs or when not signed in.
    bool pollNow();

Q_SIGNALS:
    // The lists or the fetch outcome changed.
    void dataChanged();

protected:
    QCoro::Task<bool> validateRequirements() override;
    QCoro::Task<> onInstall() override;
    QCoro::Task<> onEnable() override;
    QCoro::Task<> onDisable() override;
    QCoro::Task<> onUninstall() override;

private:
    LoggerService& logger() const;
    QCoro::Task<> authenticate(std::shared_ptr<WazuhHttpClient> client, quint64 generation);
    // A GET with the token; a 401 signs in again once and repeats it.
    QCoro::Task<WazuhReply> authorizedGet(std::shared_ptr<WazuhHttpClient> client, quint64 generation, QString path,
                                          HttpQuery query);
    QCoro::Task<> fetchAgents();
    QCoro::Task<> fetchAlerts();
    QCoro::Task<> pollAlerts();
    void startPolling(int seconds);
    void cleanup();

    LoggerService* m_logger;
    std::shared_ptr<WazuhHttpClient> m_client;
    QTimer m_timer;
    std::optional<QString> m_token;
    std::vector<WazuhAgent> m_agents;
    std::vector<WazuhAlert> m_alerts;
    std::optional<QDateTime> m_lastAlertsSuccess;
    std::optional<QString> m_alertsFailure;
    bool m_fetchingAlerts = false;
    // Bumped by every clean-up: a reply that comes back after one changes nothing.
    quint64 m_generation = 0;
};

// The sign-in failed; its text form is "Exception: " followed by the message.
class WazuhException : public AppException {
public:
    explicit WazuhException(QString message) : AppException(std::move(message)) { refreshWhat(); }
    QString toString() const override { return QStringLiteral("Exception: ") + message(); }
};

}  // namespace zarn

/*
 * Copies the security add-on's alerts and agents into two list models and derives the status words
 * shown with them. WazuhMonitor looks the add-on up once, at construction; refresh() hands its
 * lists to the models and then emits refreshed(). Each model replaces its rows in one reset and
 * reports a count change only when the number differs. data() and roleNames() go by the same role
 * enum, so a new role needs an entry in both.
 */
#include "wazuh_monitor.h"

#include "core/services/addon/addon_registry.h"
#include "core/services/service_locator.h"

#include <QLocale>

namespace zarn {

void WazuhAlertModel::setAlerts(std::vector<WazuhAlert> alerts, const QDateTime& now)
{
    const int before = rowCount();
    beginResetModel();
    m_alerts = std::move(alerts);
    // Kept with the alerts so that every row's age is measured from the same moment; the ages
    // stand still until the next setAlerts().
    m_now = now;
    endResetModel();
    if (rowCount() != before)
        Q_EMIT countChanged();
}

// The list is flat: a valid parent is a row, and rows have no children.
int WazuhAlertModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_alerts.size()); }

QVariant WazuhAlertModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const WazuhAlert& alert = m_alerts[std::size_t(index.row())];
    switch (role) {
    case LevelLabelRole: return alertLevelClass(alert.level).label;
    case LevelColorRole: return alertLevelClass(alert.level).color;
    case LevelRole: return alert.level;
    case TimeAgoRole: return relativeAlertTime(alert.timestamp, m_now);
    case DescriptionRole: return alert.description;
    case AgentNameRole: return alert.agentName;
    case MitreIdRole: return alert.mitreId.value_or(QString());
    default: return {};
    }
}

QHash<int, QByteArray> WazuhAlertModel::roleNames() const
{
    return {{LevelLabelRole, "levelLabel"}, {LevelColorRole, "levelColor"}, {LevelRole, "level"}, {TimeAgoRole, "timeAgo"},
            {DescriptionRole, "description"}, {AgentNameRole, "agentName"}, {MitreIdRole, "mitreId"}};
}

void WazuhAgentModel::setAgents(std::vector<WazuhAgent> agents)
{
    const int before = rowCount();
    beginResetModel();
    m_agents = std::move(agents);
    endResetModel();
    if (rowCount() != before)
        Q_EMIT countChanged();
}

int WazuhAgentModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_agents.size()); }

QVariant WazuhAgentModel::data(const QModelIndex& index, int role) const
{
    // The vector's operator[] does not check its index, so a row past the end has to be turned
    // away here.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const WazuhAgent& agent = m_agents[std::size_t(index.row())];
    switch (role) {
    case NameRole: return agent.name;
    case ActiveRole: return agent.isActive();
    case StatusTextRole: return agent.status.toUpper();
    // Optional fields that are unset reach QML as empty strings rather than as undefined.
    case IpRole: return agent.ip.value_or(QString());
    case OsRole: return agent.os.value_or(QString());
    case VersionRole: return agent.version.value_or(QString());
    default: return {};
    }
}

QHash<int, QByteArray> WazuhAgentModel::roleNames() const
{
    return {{NameRole, "name"}, {ActiveRole, "active"}, {StatusTextRole, "statusText"},
            {IpRole, "ip"},     {OsRole, "os"},         {VersionRole, "version"}};
}

WazuhMonitor::WazuhMonitor(QObject* parent) : QObject(parent), m_alerts(this), m_agents(this)
{
    // m_held shares ownership and keeps the add-on alive even if the registry drops it; m_addon is
    // the typed view of it. With no add-on under the id, or one of another type, both end up null
    // and available() is false.
    m_held = serviceLocator().get<AddonRegistry>().getAddon(QString::fromLatin1(WazuhAddon::kId));
    m_addon = qobject_cast<WazuhAddon*>(m_held.get());
    if (!m_addon)
        m_held.reset();
    refresh();
}

void WazuhMonitor::refresh()
{
    const QDateTime now = QDateTime::currentDateTime();
    // Without the add-on the models stay empty and the status keeps its initial "none", but
    // refreshed() is still emitted.
    if (m_addon) {
        m_alerts.setAlerts(m_addon->recentAlerts(), now);
        m_agents.setAgents(m_addon->agents());
        // Tested first, because an earlier success must not hide that the latest fetch failed.
        if (m_addon->lastAlertsFetchFailed()) {
            m_status = QStringLiteral("failed");
            const std::optional<QDateTime> success = m_addon->lastAlertsSuccess();
            // Two lines: the failure itself, then the time of the last success or a note that
            // there was none. The fixed English locale keeps the digits independent of the
            // system's.
            m_failureText = m_addon->lastAlertsFailure() + QLatin1Char('\n')
                            + (success ? QStringLiteral("Last successful fetch: ")
                                             + QLocale(QLocale::English).toString(*success, QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                       : QStringLiteral("No successful fetch yet"));
        } else {
            // Depends on a past success, not on the number of alerts, so "secure" is also set
            // while alerts are listed.
            m_status = m_addon->lastAlertsSuccess() ? QStringLiteral("secure") : QStringLiteral("none");
            m_failureText.clear();
        }
    }
    Q_EMIT refreshed();
}

}  // namespace zarn

#pragma once

#include "features/addons/data/wazuh_addon.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace zarn {

// The alert cards of the monitor: level class, level, time since, description, agent, MITRE id.
class WazuhAlertModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by WazuhMonitor")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
public:
    enum Role { LevelLabelRole = Qt::UserRole + 1, LevelColorRole, LevelRole, TimeAgoRole, DescriptionRole, AgentNameRole, MitreIdRole };
    using QAbstractListModel::QAbstractListModel;
    void setAlerts(std::vector<WazuhAlert> alerts, const QDateTime& now);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
Q_SIGNALS:
    void countChanged();

private:
    std::vector<WazuhAlert> m_alerts;
    QDateTime m_now;
};

// The agent cards of the monitor.
class WazuhAgentModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by WazuhMonitor")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
public:
    enum Role { NameRole = Qt::UserRole + 1, ActiveRole, StatusTextRole, IpRole, OsRole, VersionRole };
    using QAbstractListModel::QAbstractListModel;
    void setAgents(std::vector<WazuhAgent> agents);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
Q_SIGNALS:
    void countChanged();

private:
    std::vector<WazuhAgent> m_agents;
};

// What the monitor screen shows of the security-monitor add-on: a snapshot of its lists, taken when
// the screen opens and on every refresh (the screen does not follow the polling by itself).
class WazuhMonitor : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool available READ available NOTIFY refreshed)
    Q_PROPERTY(zarn::WazuhAlertModel* alerts READ alerts CONSTANT)
    Q_PROPERTY(zarn::WazuhAgentModel* agents READ agents CONSTANT)
    // Which words the empty alert list shows: "secure" (the last fetch worked and found nothing),
    // "failed" (the last fetch failed), "none" (nothing fetched yet).
    Q_PROPERTY(QString alertsStatus READ alertsStatus NOTIFY refreshed)
    // The failure of the last fetch with the time of the last success, for "failed".
    Q_PROPERTY(QString alertsFailureText READ alertsFailureText NOTIFY refreshed)
public:
    explicit WazuhMonitor(QObject* parent = nullptr);

    bool available() const { return m_addon != nullptr; }
    WazuhAlertModel* alerts() { return &m_alerts; }
    WazuhAgentModel* agents() { return &m_agents; }
    QString alertsStatus() const { return m_status; }
    QString alertsFailureText() const { return m_failureText; }

    // Reads the add-on's current lists again; sends nothing.
    Q_INVOKABLE void refresh();

Q_SIGNALS:
    void refreshed();

private:
    QPointer<WazuhAddon> m_addon;
    std::shared_ptr<Addon> m_held;
    WazuhAlertModel m_alerts;
    WazuhAgentModel m_agents;
    QString m_status = QStringLiteral("none");
    QString m_failureText;
};

}  // namespace zarn

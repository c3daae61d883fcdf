#pragma once

#include "multi_mcp_state.h"

#include <QAbstractListModel>
#include <algorithm>
#include <QStringList>

namespace zarn {

// One configured server as its card shows it.
struct ServerRow {
    QString id;
    QString name;
    QString type;
    bool enabled = true;
    bool connected = false;
    bool connecting = false;
    bool disconnecting = false;
    bool testing = false;
    bool active = false;
    QStringList missingInputs;
    std::optional<ServerTestResult> test;
    bool operator==(const ServerRow& o) const
    {
        auto sameTest = [&] {
            if (test.has_value() != o.test.has_value())
                return false;
            return !test || (test->success == o.test->success && test->message == o.test->message
                             && test->latencyMs == o.test->latencyMs);
        };
        return id == o.id && name == o.name && type == o.type && enabled == o.enabled && connected == o.connected
            && connecting == o.connecting && disconnecting == o.disconnecting && testing == o.testing
            && active == o.active && missingInputs == o.missingInputs && sameTest();
    }
};

// The server cards. Rows are matched by id across updates, so a card keeps its delegate (and its
// open menu) while its server's state changes.
class ServerListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1, NameRole, TypeRole, EnabledRole, ConnectedRole, ConnectingRole,
        DisconnectingRole, TestingRole, ActiveRole, MissingInputsRole, HasTestResultRole, TestSuccessRole,
        TestMessageRole, TestLatencyRole
    };
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void setRows(std::vector<ServerRow> rows);
    const std::vector<ServerRow>& rows() const { return m_rows; }

private:
    std::vector<ServerRow> m_rows;
};

// Tools, resources or prompts of the connected servers, grouped by server (the section is the
// server's name; "first"/"last" mark the ends of a group).
class CatalogueModel : public QAbstractListModel {
    Q_OBJECT
    // The entries listed, and the servers they come from (a server without any is not counted).
    Q_PROPERTY(int count READ count NOTIFY countsChanged)
    Q_PROPERTY(int serverCount READ serverCount NOTIFY countsChanged)
public:
    enum class Kind { Tools, Resources, Prompts };
    enum Role {
        ServerIdRole = Qt::UserRole + 1, ServerNameRole, SectionRole, NameRole, UriRole, DescriptionRole,
        MimeTypeRole, ArgumentCountRole, FirstInGroupRole, LastInGroupRole
    };
    struct Row {
        QString serverId, serverName, name, uri, description, mimeType;
        int argumentCount = 0;
        bool first = false, last = false;
        bool operator==(const Row&) const = default;
    };
    CatalogueModel(Kind kind, QObject* parent = nullptr) : QAbstractListModel(parent), m_kind(kind) {}
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void setServers(const ConnectedServerMap& servers);
    const std::vector<Row>& rows() const { return m_rows; }
    int count() const { return int(m_rows.size()); }
    int serverCount() const { return int(std::count_if(m_rows.begin(), m_rows.end(), [](const Row& r) { return r.first; })); }

Q_SIGNALS:
    void countsChanged();

private:
    Kind m_kind;
    std::vector<Row> m_rows;
};

}  // namespace zarn

/*
 * Feeds two QML lists from snapshots of the MCP state. The server list compares each new snapshot
 * with its rows by id and sends the smallest change it can, so delegates survive a status update.
 * The catalogue flattens the tools, resources or prompts of the connected servers into one list,
 * marks where each server's group starts and ends, and resets when anything differs. Both data
 * methods read only from the stored rows.
 */
#include "mcp_list_models.h"

namespace zarn {

QVariant ServerListModel::data(const QModelIndex& index, int role) const
{
    // A valid index has no negative row, so only the upper end needs a test.
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const ServerRow& r = m_rows[std::size_t(index.row())];
    switch (role) {
    case IdRole: return r.id;
    case NameRole: return r.name;
    case TypeRole: return r.type;
    case EnabledRole: return r.enabled;
    case ConnectedRole: return r.connected;
    case ConnectingRole: return r.connecting;
    case DisconnectingRole: return r.disconnecting;
    case TestingRole: return r.testing;
    case ActiveRole: return r.active;
    // Joined to one string for display: the ids "a" and "b" arrive as "a, b".
    case MissingInputsRole: return r.missingInputs.join(QStringLiteral(", "));
    case HasTestResultRole: return r.test.has_value();
    case TestSuccessRole: return r.test && r.test->success;
    case TestMessageRole: return r.test ? r.test->message : QString();
    // -1 stands for both no test result and a result without a latency, so QML gets a plain
    // number.
    case TestLatencyRole: return r.test && r.test->latencyMs ? int(*r.test->latencyMs) : -1;
    default: return {};
    }
}

QHash<int, QByteArray> ServerListModel::roleNames() const
{
    return {{IdRole, "serverId"}, {NameRole, "name"}, {TypeRole, "type"}, {EnabledRole, "serverEnabled"},
            {ConnectedRole, "connected"}, {ConnectingRole, "connecting"}, {DisconnectingRole, "disconnecting"},
            {TestingRole, "testing"}, {ActiveRole, "active"}, {MissingInputsRole, "missingInputs"},
            {HasTestResultRole, "hasTestResult"}, {TestSuccessRole, "testSuccess"},
            {TestMessageRole, "testMessage"}, {TestLatencyRole, "testLatency"}};
}

// With rows A, B, C and new rows A, C, D, B is removed, A and C match the start of the new list,
// and D is appended. With row A and new rows D, A the kept A is no longer first, so the model
// resets.
void ServerListModel::setRows(std::vector<ServerRow> rows)
{
    // Same ids in the same order: update the changed rows in place; otherwise drop the rows whose ids
    // are gone and start again only when the remaining order differs.
    auto sameIds = [&] {
        if (rows.size() != m_rows.size())
            return false;
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].id != m_rows[i].id)
                return false;
        return true;
    };
    if (!sameIds()) {
        // Runs backwards so that an erase does not shift the rows still to be visited.
        for (int i = int(m_rows.size()) - 1; i >= 0; --i) {
            const QString id = m_rows[std::size_t(i)].id;
            if (std::none_of(rows.begin(), rows.end(), [&](const ServerRow& r) { return r.id == id; })) {
                // Each removal is announced on its own, as the rows that go need not be adjacent.
                beginRemoveRows({}, i, i);
                m_rows.erase(m_rows.begin() + i);
                endRemoveRows();
            }
        }
        // The kept rows must be a prefix-ordered subsequence of the new list to append the rest.
        bool inOrder = m_rows.size() <= rows.size();
        for (std::size_t i = 0; inOrder && i < m_rows.size(); ++i)
            inOrder = rows[i].id == m_rows[i].id;
        if (!inOrder) {
            beginResetModel();
            m_rows = std::move(rows);
            endResetModel();
            return;
        }
        if (rows.size() > m_rows.size()) {
            // The last index is inclusive: with 2 rows kept and 3 wanted the range is 2 to 2.
            beginInsertRows({}, int(m_rows.size()), int(rows.size()) - 1);
            m_rows.insert(m_rows.end(), rows.begin() + std::ptrdiff_t(m_rows.size()), rows.end());
            endInsertRows();
        }
    }
    // Both lists now have the same length and ids, so equal positions mean the same server;
    // appended rows already match and are skipped.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (m_rows[i] == rows[i])
            continue;
        m_rows[i] = rows[i];
        // No roles are named, which tells views that all of them may have changed.
        Q_EMIT dataChanged(index(int(i)), index(int(i)));
    }
}

QVariant CatalogueModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const Row& r = m_rows[std::size_t(index.row())];
    switch (role) {
    case ServerIdRole: return r.serverId;
    case ServerNameRole: return r.serverName;
    // Ids are unique where names need not be: the section is keyed by both.
    case SectionRole: return r.serverId;
    case NameRole: return r.name;
    case UriRole: return r.uri;
    case DescriptionRole: return r.description;
    case MimeTypeRole: return r.mimeType;
    case ArgumentCountRole: return r.argumentCount;
    case FirstInGroupRole: return r.first;
    case LastInGroupRole: return r.last;
    default: return {};
    }
}

QHash<int, QByteArray> CatalogueModel::roleNames() const
{
    return {{ServerIdRole, "serverId"}, {ServerNameRole, "serverName"}, {SectionRole, "groupId"},
            {NameRole, "name"}, {UriRole, "uri"}, {DescriptionRole, "description"}, {MimeTypeRole, "mimeType"},
            {ArgumentCountRole, "argumentCount"}, {FirstInGroupRole, "firstInGroup"}, {LastInGroupRole, "lastInGroup"}};
}

// Rows are built aside in full and compared before the model is touched, so a state change that
// leaves the catalogue alone causes no reset.
void CatalogueModel::setServers(const ConnectedServerMap& servers)
{
    std::vector<Row> rows;
    for (const ConnectedServer& server : servers) {
        // Where this server's group will start; the test after the branches uses it to see whether
        // any row was added.
        const std::size_t start = rows.size();
        // Fills what each row of the server shares; fields that a kind does not set, such as uri
        // for a tool, keep the Row defaults.
        auto base = [&] {
            Row row;
            row.serverId = server.id();
            row.serverName = server.config.name();
            return row;
        };
        if (m_kind == Kind::Tools) {
            for (const mcp::McpTool& tool : server.tools) {
                Row row = base();
                row.name = tool.name;
                row.description = tool.description;
                rows.push_back(row);
            }
        } else if (m_kind == Kind::Resources) {
            for (const mcp::McpResource& resource : server.resources) {
                Row row = base();
                row.name = resource.name;
                row.uri = resource.uri;
                row.description = resource.description;
                row.mimeType = resource.mimeType;
                rows.push_back(row);
            }
        } else {
            for (const mcp::McpPrompt& prompt : server.prompts) {
                Row row = base();
                row.name = prompt.name;
                row.description = prompt.description;
                row.argumentCount = int(prompt.arguments.size());
                rows.push_back(row);
            }
        }
        // A server with nothing to list adds no rows and gets no marks. With two tools on one
        // server and one on the next, row 0 is first, row 1 last, and row 2 both.
        if (rows.size() > start) {
            rows[start].first = true;
            rows.back().last = true;
        }
    }
    if (rows == m_rows)
        return;
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    // Sent for any difference in the rows, even when their number is unchanged.
    Q_EMIT countsChanged();
}

}  // namespace zarn

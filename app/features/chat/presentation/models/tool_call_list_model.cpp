/*
 * Applies a new list of tool calls by position, so that views get dataChanged for each shared row
 * that differs and one insert or remove for the tail.
 */
#include "tool_call_list_model.h"

namespace zarn {

void ToolCallListModel::setCalls(const QList<ToolCallRow>& calls)
{
    // With 3 old and 5 new calls kept is 3: rows 0 to 2 are compared, then rows 3 to 4 are
    // inserted. With 5 old and 3 new, rows 3 to 4 are removed.
    const qsizetype kept = std::min(calls.size(), m_calls.size());
    for (qsizetype row = 0; row < kept; ++row) {
        if (m_calls.at(row) == calls.at(row))
            continue;
        m_calls[row] = calls.at(row);
        const QModelIndex at = index(static_cast<int>(row));
        Q_EMIT dataChanged(at, at, {CallRole});
    }
    if (calls.size() > m_calls.size()) {
        beginInsertRows({}, static_cast<int>(m_calls.size()), static_cast<int>(calls.size() - 1));
        m_calls.append(calls.mid(m_calls.size()));
        endInsertRows();
        Q_EMIT countChanged();
    } else if (calls.size() < m_calls.size()) {
        beginRemoveRows({}, static_cast<int>(calls.size()), static_cast<int>(m_calls.size() - 1));
        m_calls.resize(calls.size());
        endRemoveRows();
        Q_EMIT countChanged();
    }
}

int ToolCallListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat, so a valid parent has no child rows.
    return parent.isValid() ? 0 : static_cast<int>(m_calls.size());
}

QVariant ToolCallListModel::data(const QModelIndex& index, int role) const
{
    if (role != CallRole || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    return QVariant::fromValue(m_calls.at(index.row()));
}

QHash<int, QByteArray> ToolCallListModel::roleNames() const
{
    return {{CallRole, "call"}};
}

}  // namespace zarn

/*
 * Serves a flat list of account rows to QML; setRows() swaps the whole list and the view reads it
 * back through the roles.
 */
#include "zarn_account_list_model.h"

namespace zarn {

int ZarnAccountListModel::rowCount(const QModelIndex& parent) const
{
    // Only the invisible root has children; a row has none.
    return parent.isValid() ? 0 : count();
}

QVariant ZarnAccountListModel::data(const QModelIndex& index, int role) const
{
    // Rejects stale or foreign indexes before at() is reached.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row& row = m_rows.at(index.row());
    switch (role) {
    case AccountIdRole:
        return row.accountId;
    case NameRole:
        return row.name;
    case MaskedKeyRole:
        return row.maskedKey;
    case ActiveRole:
        return row.active;
    default:
        return {};
    }
}

QHash<int, QByteArray> ZarnAccountListModel::roleNames() const
{
    return {{AccountIdRole, "accountId"}, {NameRole, "name"}, {MaskedKeyRole, "maskedKey"}, {ActiveRole, "active"}};
}

void ZarnAccountListModel::setRows(QList<Row> rows)
{
    // An equal list causes no reset, so views keep their delegates.
    if (rows == m_rows)
        return;
    const int before = count();
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    // Swapping three rows for three others resets the model without countChanged.
    if (count() != before)
        Q_EMIT countChanged();
}

}  // namespace zarn

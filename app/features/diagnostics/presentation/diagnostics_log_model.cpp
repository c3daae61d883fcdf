/*
 * Keeps the log's lines and tells attached views about additions and resets; calls that would
 * change nothing emit no signals.
 */
#include "diagnostics_log_model.h"

namespace zarn {

QVariant DiagnosticsLogModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) || role != LineRole)
        return {};
    return m_lines.at(index.row());
}

void DiagnosticsLogModel::append(const QStringList& lines)
{
    if (lines.isEmpty())
        return;
    // The last row is inclusive: with 3 lines present, adding 2 announces rows 3 to 4.
    beginInsertRows({}, int(m_lines.size()), int(m_lines.size() + lines.size() - 1));
    m_lines << lines;
    endInsertRows();
    Q_EMIT countChanged();
}

void DiagnosticsLogModel::clear()
{
    if (m_lines.isEmpty())
        return;
    beginResetModel();
    m_lines.clear();
    endResetModel();
    Q_EMIT countChanged();
}

}  // namespace zarn

/*
 * Presents the tester's log and tool list to the list views, and filters the tools by search text.
 * The log and tool models receive complete new contents and work out what to announce; the filter
 * sits on top of the tool model and reads it through its roles. Selection is kept as a tool name,
 * not a row, so it survives a new tool list. Rows seen through the filter differ from rows in the
 * tool list, and sourceRow() or the source row role leads back.
 */
#include "mcp_tester_models.h"

#include "features/mcp_tester/domain/mcp_tester_log.h"

namespace zarn {

void McpTesterLogModel::setLines(const QStringList& lines)
{
    const int oldCount = int(m_lines.size());
    // The usual change: lines added at the end of the same log.
    const bool appended = lines.size() >= m_lines.size() && std::equal(m_lines.cbegin(), m_lines.cend(), lines.cbegin());
    // The size comparison above must come first, since std::equal reads as many entries of the new
    // list as the old one holds.
    if (appended) {
        if (lines.size() == m_lines.size())
            return;
        // The range is inclusive: going from 3 lines to 5 inserts rows 3 to 4.
        beginInsertRows({}, oldCount, int(lines.size()) - 1);
        m_lines = lines;
        endInsertRows();
    } else {
        beginResetModel();
        m_lines = lines;
        endResetModel();
    }
    // A reset can leave the number of lines as it was; the count is then not announced.
    if (oldCount != m_lines.size())
        Q_EMIT countChanged();
}

int McpTesterLogModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_lines.size()); }

QVariant McpTesterLogModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_lines.size())
        return {};
    const QString& line = m_lines.at(index.row());
    switch (role) {
    case TextRole:
        return line;
    case ToneRole:
        return mcp_tester::lineTone(line);
    case RuleRole:
        return mcp_tester::isRuleLine(line);
    default:
        return {};
    }
}

QHash<int, QByteArray> McpTesterLogModel::roleNames() const
{
    return {{TextRole, "line"}, {ToneRole, "tone"}, {RuleRole, "rule"}};
}

void McpTesterToolModel::setTools(const std::vector<mcp::McpTool>& tools)
{
    const int oldCount = rowCount();
    beginResetModel();
    m_tools = tools;
    endResetModel();
    if (oldCount != rowCount())
        Q_EMIT countChanged();
}

void McpTesterToolModel::setSelectedName(const QString& name)
{
    if (name == m_selected)
        return;
    m_selected = name;
    // One range over the whole list covers both the tool losing the mark and the one gaining it.
    // An empty list has no last row to name, hence the test.
    if (!m_tools.empty())
        Q_EMIT dataChanged(index(0), index(rowCount() - 1), {SelectedRole});
}

int McpTesterToolModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_tools.size()); }

QVariant McpTesterToolModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const mcp::McpTool& tool = m_tools[size_t(index.row())];
    switch (role) {
    case NameRole:
        return tool.name;
    case DescriptionRole:
        return tool.description;
    case SelectedRole:
        // Compared by name, so tools sharing a name are marked together. An empty selection marks
        // none, not even a tool without a name.
        return !m_selected.isEmpty() && tool.name == m_selected;
    case SourceRowRole:
        // Read through the filter, this still gives the row in the full list, the one
        // McpTesterNotifier::selectToolAt() expects.
        return index.row();
    default:
        return {};
    }
}

QHash<int, QByteArray> McpTesterToolModel::roleNames() const
{
    return {{NameRole, "name"}, {DescriptionRole, "description"}, {SelectedRole, "selected"}, {SourceRowRole, "sourceRow"}};
}

McpToolFilterModel::McpToolFilterModel(QObject* parent) : QSortFilterProxyModel(parent)
{
    // The count follows the filtered rows, which also change when the source model does, without a
    // call to this class. A search can therefore announce the count more than once.
    connect(this, &QAbstractItemModel::rowsInserted, this, &McpToolFilterModel::countChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &McpToolFilterModel::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &McpToolFilterModel::countChanged);
    connect(this, &QAbstractItemModel::layoutChanged, this, &McpToolFilterModel::countChanged);
}

void McpToolFilterModel::setTools(QAbstractItemModel* tools)
{
    if (tools == sourceModel())
        return;
    setSourceModel(tools);
    Q_EMIT toolsChanged();
    Q_EMIT countChanged();
}

void McpToolFilterModel::setSearchText(const QString& text)
{
    if (text == m_search)
        return;
    m_search = text;
    // Runs filterAcceptsRow() again over the rows, so the new text must already be stored.
    invalidateRowsFilter();
    Q_EMIT searchTextChanged();
    Q_EMIT countChanged();
}

// A row outside the filtered list gives -1, which selectToolAt() ignores.
int McpToolFilterModel::sourceRow(int row) const { return mapToSource(index(row, 0)).row(); }

// Both sides are lowered, so "FILE" finds a tool described as "Reads a file". The roles are those
// of McpTesterToolModel, so the source must be that model or use the same role numbers.
bool McpToolFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (m_search.isEmpty())
        return true;
    const QModelIndex row = sourceModel()->index(sourceRow, 0, sourceParent);
    const QString needle = m_search.toLower();
    return row.data(McpTesterToolModel::NameRole).toString().toLower().contains(needle)
        || row.data(McpTesterToolModel::DescriptionRole).toString().toLower().contains(needle);
}

}  // namespace zarn

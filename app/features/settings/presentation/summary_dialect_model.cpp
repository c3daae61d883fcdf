/*
 * Exposes a list of summary dialects to QML as flat rows with one role per field. The whole list
 * is replaced at once through the setter, and views follow through the model reset.
 */
#include "summary_dialect_model.h"

namespace zarn {

int SummaryDialectModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant SummaryDialectModel::data(const QModelIndex& index, int role) const
{
    // Rejects an invalid index, a row outside the list, another model's index or a child index, so
    // the access below stays in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const SummaryDialect& dialect = m_dialects.at(index.row());
    switch (role) {
    case DialectIdRole:
        return dialect.id();
    case NameRole:
        return dialect.name();
    case PromptTemplateRole:
        return dialect.promptTemplate();
    case DescriptionRole:
        return dialect.descriptionOrEmpty();
    case ScriptHintRole:
        return dialect.scriptHintOrEmpty();
    case CulturalContextRole:
        return dialect.culturalContextOrEmpty();
    default:
        return {};
    }
}

QHash<int, QByteArray> SummaryDialectModel::roleNames() const
{
    return {{DialectIdRole, "dialectId"},     {NameRole, "name"},
            {PromptTemplateRole, "promptTemplate"}, {DescriptionRole, "description"},
            {ScriptHintRole, "scriptHint"},   {CulturalContextRole, "culturalContext"}};
}

void SummaryDialectModel::setDialects(QList<SummaryDialect> dialects)
{
    // An equal list causes no reset, which would make views rebuild their rows.
    if (dialects == m_dialects)
        return;
    // Taken before the swap, so replacing two dialects with two others resets the rows without
    // announcing a new count.
    const int before = count();
    beginResetModel();
    m_dialects = std::move(dialects);
    endResetModel();
    if (count() != before)
        Q_EMIT countChanged();
}

}  // namespace zarn

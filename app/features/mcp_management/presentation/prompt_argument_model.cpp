/*
 * Serves one prompt's arguments to a QML view as read-only rows, which setArguments replaces as a
 * whole inside a model reset.
 */
#include "prompt_argument_model.h"

namespace zarn {

int PromptArgumentModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant PromptArgumentModel::data(const QModelIndex& index, int role) const
{
    // Rejects an invalid, out-of-range or child index, so the at() below cannot run past the list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Argument& argument = m_arguments.at(index.row());
    switch (role) {
    case ArgumentNameRole:
        return argument.name;
    case ArgumentDescriptionRole:
        return argument.description;
    case IsRequiredRole:
        return argument.required;
    case MultilineRole:
        return argument.multiline;
    default:
        return {};
    }
}

QHash<int, QByteArray> PromptArgumentModel::roleNames() const
{
    return {{ArgumentNameRole, "argumentName"},
            {ArgumentDescriptionRole, "argumentDescription"},
            {IsRequiredRole, "isRequired"},
            {MultilineRole, "multiline"}};
}

void PromptArgumentModel::setArguments(QList<Argument> arguments)
{
    const int before = count();
    beginResetModel();
    m_arguments = std::move(arguments);
    endResetModel();
    // Two prompts with two arguments each reset the rows but leave this signal out, because the
    // count is still 2.
    if (count() != before)
        Q_EMIT countChanged();
}

}  // namespace zarn

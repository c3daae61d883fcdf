/*
 * Serves each option's label and description by row; an invalid or child index, or a role of
 * neither kind, gives an empty QVariant.
 */
#include "summary_option_model.h"

namespace zarn {

QVariant SummaryOptionModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const auto& [label, description] = m_options.at(index.row());
    if (role == OptionLabelRole)
        return label;
    if (role == OptionDescriptionRole)
        return description;
    return {};
}

}  // namespace zarn

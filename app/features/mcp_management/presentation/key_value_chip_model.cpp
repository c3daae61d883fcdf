/*
 * Serves a flat list of key and text pairs to QML under two role names. Replacing the list resets
 * the model only when the pairs differ.
 */
#include "key_value_chip_model.h"

namespace zarn {

int KeyValueChipModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a row, and rows of a flat list have no children.
    return parent.isValid() ? 0 : count();
}

QVariant KeyValueChipModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const auto& [key, text] = m_chips.at(std::size_t(index.row()));
    if (role == ChipKeyRole)
        return key;
    if (role == ChipTextRole)
        return text;
    return {};
}

QHash<int, QByteArray> KeyValueChipModel::roleNames() const
{
    return {{ChipKeyRole, "chipKey"}, {ChipTextRole, "chipText"}};
}

void KeyValueChipModel::setChips(Chips chips)
{
    if (chips == m_chips)
        return;
    // Read before the move, since countChanged must fire only when the number differs, not when
    // just a text changed.
    const int before = count();
    beginResetModel();
    m_chips = std::move(chips);
    endResetModel();
    if (count() != before)
        Q_EMIT countChanged();
}

}  // namespace zarn

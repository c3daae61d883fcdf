/*
 * Presents the list from VoiceLanguage::supported() as rows without keeping a copy, so row i is
 * entry i of that list. Rows have no children, and an invalid index or unknown role gives an empty
 * QVariant. QML delegates bind to the role names.
 */
#include "voice_language_model.h"

#include "features/settings/domain/voice_settings_entity.h"

namespace zarn {

int VoiceLanguageModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(VoiceLanguage::supported().size());
}

QVariant VoiceLanguageModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const VoiceLanguage& language = VoiceLanguage::supported().at(index.row());
    switch (role) {
    case CodeRole:
        return language.code;
    case NameRole:
        return language.name;
    case NativeNameRole:
        return language.nativeName;
    default:
        return {};
    }
}

QHash<int, QByteArray> VoiceLanguageModel::roleNames() const
{
    return {{CodeRole, "code"}, {NameRole, "name"}, {NativeNameRole, "nativeName"}};
}

}  // namespace zarn

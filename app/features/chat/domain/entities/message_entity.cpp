/*
 * Translates message roles to their text names and back through one table.
 */
#include "message_entity.h"

#include <array>

namespace zarn {

namespace {
// Must keep the order of MessageRole, whose value is the index: Tool is 3, so entry 3 is "tool".
constexpr std::array<const char*, 5> kRoleNames{"user", "assistant", "system", "tool", "summary"};
}

QString messageRoleName(MessageRole role)
{
    return QString::fromLatin1(kRoleNames.at(static_cast<size_t>(role)));
}

std::optional<MessageRole> messageRoleFromName(const QString& name)
{
    for (size_t i = 0; i < kRoleNames.size(); ++i) {
        if (name == QLatin1String(kRoleNames[i]))
            return static_cast<MessageRole>(i);
    }
    return std::nullopt;
}

}  // namespace zarn

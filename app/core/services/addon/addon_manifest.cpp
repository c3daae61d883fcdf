/*
 * Translates add-on states to their stored names and back through one table.
 */
#include "addon_manifest.h"

#include <array>

namespace zarn {

namespace {

// The position is the enum's value, so order and count must follow AddonState: `installed` is 3
// and `error` is 10. Changing a name makes states stored under it unreadable.
constexpr std::array<const char*, 11> kStateNames{"notInstalled", "downloading", "installing", "installed",
                                                  "enabling",     "enabled",     "disabling",  "disabled",
                                                  "updating",     "uninstalling", "error"};

}  // namespace

QString addonStateName(AddonState state) { return QLatin1String(kStateNames[static_cast<std::size_t>(state)]); }

std::optional<AddonState> addonStateFromName(const QString& name)
{
    for (std::size_t i = 0; i < kStateNames.size(); ++i)
        if (name == QLatin1String(kStateNames[i]))
            return static_cast<AddonState>(i);
    return std::nullopt;
}

}  // namespace zarn

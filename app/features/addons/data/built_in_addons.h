#pragma once

#include "core/services/addon/base_addon_service.h"

#include <QStringList>
#include <memory>

namespace zarn {

// A new, not installed instance of a shipped add-on; none for another id. Start-up registers these,
// and an uninstalled one is registered anew, so that it stays listed and can be installed again.
std::shared_ptr<Addon> makeBuiltInAddon(const QString& id);

}  // namespace zarn

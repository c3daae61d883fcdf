#pragma once

#include "core/services/addon/base_addon_service.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace zarn {

// What the add-on screens show, replaced whole on every change.
struct AddonsState {
    // The registered add-ons, in registration order.
    std::vector<std::shared_ptr<Addon>> addons;
    bool isLoading = false;
    std::optional<QString> error;
};

}  // namespace zarn

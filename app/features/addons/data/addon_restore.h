#pragma once

#include <QCoroTask>

namespace zarn {

class AddonRegistry;
class AddonRepository;
class LoggerService;

// Brings every registered add-on back to what an earlier run kept: its configuration (secure values
// included) and its resting state; one kept as enabled is enabled again, and a failure there leaves it
// in the error state with its words. Add-ons the user has touched meanwhile are left alone. Never throws.
QCoro::Task<> restoreStoredAddons(AddonRegistry& registry, AddonRepository& repository, LoggerService& logger);

}  // namespace zarn

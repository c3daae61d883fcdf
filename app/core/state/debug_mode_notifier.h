#pragma once

#include "core/services/service_locator.h"
#include "state_notifier.h"

#include <QCoroTask>

namespace zarn {

class SettingsService;

// The user's debug-mode switch. Initial value from the settings when first read; follows setValue.
class DebugModeNotifier : public StateNotifier<bool> {
    Q_OBJECT
    Q_PROPERTY(bool state READ state NOTIFY stateChanged)
public:
    explicit DebugModeNotifier(SettingsService& settings, QObject* parent = nullptr);
    // Stores the value, then makes it the state.
    QCoro::Task<> setValue(bool value);

private:
    SettingsService& m_settings;
};

// The process-wide entry ("debugModeProvider"), built on first use from serviceLocator().get<SettingsService>().
DebugModeNotifier& debugModeProvider();

}  // namespace zarn

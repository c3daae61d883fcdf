#pragma once

#include "core/services/service_locator.h"
#include "state_notifier.h"

#include <QCoroTask>

namespace zarn {

class SettingsService;

// Whether error dialogs show details. Initial value from the settings when first read.
class ErrorDetailsNotifier : public StateNotifier<bool> {
    Q_OBJECT
    Q_PROPERTY(bool state READ state NOTIFY stateChanged)
public:
    explicit ErrorDetailsNotifier(SettingsService& settings, QObject* parent = nullptr);
    // Stores the negation of the current state, then makes it the state.
    QCoro::Task<> toggle();

private:
    SettingsService& m_settings;
};

// The process-wide entry ("showErrorDetailsProvider"), built on first use from serviceLocator().get<SettingsService>().
ErrorDetailsNotifier& showErrorDetailsProvider();

}  // namespace zarn

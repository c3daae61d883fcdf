#pragma once

#include "../services/update_service.h"
#include "async_value.h"
#include "state_notifier.h"

namespace zarn {

// The stream entry over UpdateService::updateState: loading until the first published value, then
// the latest one. It sees only values published after it was made.
class UpdateStateNotifier : public StateNotifier<AsyncValue<UpdateState>> {
    Q_OBJECT
    Q_PROPERTY(bool hasValue READ hasValue NOTIFY stateChanged)
    Q_PROPERTY(zarn::UpdateStatusNames::UpdateStatus status READ status NOTIFY stateChanged)
public:
    explicit UpdateStateNotifier(UpdateService& service, QObject* parent = nullptr);

    bool hasValue() const { return state().hasValue(); }
    // The published status; idle until the first value (hasValue tells them apart). Its text form,
    // for logs, is updateStatusText().
    UpdateStatus status() const { return hasValue() ? state().value()->status : UpdateStatus::idle; }
};

// "updateServiceProvider": the update service's instance.
UpdateService& updateServiceProvider();
// "updateStateProvider": built on first use over updateServiceProvider().
UpdateStateNotifier& updateStateProvider();

}  // namespace zarn

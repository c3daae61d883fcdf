/*
 * Turns the update service's signal into held state: it starts as loading, and each published
 * value replaces the one before.
 */
#include "update_state_notifier.h"
#include "core/services/service_locator.h"

namespace zarn {

UpdateStateNotifier::UpdateStateNotifier(UpdateService& service, QObject* parent)
    : StateNotifier<AsyncValue<UpdateState>>(AsyncValue<UpdateState>::loading(), parent)
{
    // With this object as context, the connection ends when the notifier is destroyed, so the
    // lambda cannot run on a dead one.
    connect(&service, &UpdateService::updateState, this,
            [this](const UpdateState& value) { setState(state().toData(value)); });
}

UpdateService& updateServiceProvider() { return serviceLocator().get<UpdateService>(); }

UpdateStateNotifier& updateStateProvider()
{
    static auto* notifier = new UpdateStateNotifier(updateServiceProvider());
    return *notifier;
}

}  // namespace zarn

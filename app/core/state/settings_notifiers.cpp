// The three state entries over the settings service.
#include "debug_mode_notifier.h"
#include "error_details_notifier.h"
#include "language_notifier.h"

#include "../services/settings_service.h"
#include "../utils/fire_and_forget.h"
#include "core/services/service_locator.h"

namespace zarn {

// The setting is read here once; a change made directly on the service afterwards does not reach
// this state.
DebugModeNotifier::DebugModeNotifier(SettingsService& settings, QObject* parent)
    : StateNotifier<bool>(settings.debugMode(), parent), m_settings(settings)
{
}

// The state follows the store: if the write throws, setState() is not reached and observers keep
// the old value.
QCoro::Task<> DebugModeNotifier::setValue(bool value)
{
    co_await m_settings.setDebugMode(value);
    setState(value);
}

DebugModeNotifier& debugModeProvider()
{
    // Allocated once and not deleted, so the reference stays valid until the process ends.
    static auto* entry = new DebugModeNotifier(serviceLocator().get<SettingsService>());
    return *entry;
}

ErrorDetailsNotifier::ErrorDetailsNotifier(SettingsService& settings, QObject* parent)
    : StateNotifier<bool>(settings.showErrorDetails(), parent), m_settings(settings)
{
}

QCoro::Task<> ErrorDetailsNotifier::toggle()
{
    // Fixed before the wait, so the stored and the published value agree even if the state changes
    // meanwhile: from false, both are true.
    const bool next = !state();
    co_await m_settings.setShowErrorDetails(next);
    setState(next);
}

ErrorDetailsNotifier& showErrorDetailsProvider()
{
    static auto* entry = new ErrorDetailsNotifier(serviceLocator().get<SettingsService>());
    return *entry;
}

LanguageNotifier::LanguageNotifier(SettingsService& settings, QObject* parent)
    : StateNotifier<QString>(settings.language(), parent), m_settings(settings)
{
}

// The coroutine holds its own copy of the code, which is still there after the wait when a
// caller's string may be gone.
QCoro::Task<> LanguageNotifier::setLanguage(QString code)
{
    co_await m_settings.setLanguage(code);
    setState(code);
}

void LanguageNotifier::changeLanguage(const QString& code) { fireAndForget(setLanguage(code)); }

LanguageNotifier& languageProvider()
{
    static auto* entry = new LanguageNotifier(serviceLocator().get<SettingsService>());
    return *entry;
}

}  // namespace zarn

/*
 * Finds out once per object whether a backend key is stored. The first value() call reads the
 * secure store and records the outcome. Overlapping calls wait on stateChanged, and later ones use
 * the recorded result or error.
 */
#include "auth_state_notifier.h"

#include "../errors/exceptions.h"
#include "../services/secure_storage_service.h"
#include "../utils/fire_and_forget.h"
#include "core/services/service_locator.h"

#include <QCoroSignal>

namespace zarn {

AuthStateNotifier::AuthStateNotifier(SecureStorageService& secureStorage, QObject* parent)
    : QObject(parent), m_secureStorage(secureStorage)
{
}

QCoro::Task<bool> AuthStateNotifier::value()
{
    if (m_started) {
        while (m_loading)
            co_await qCoro(this, &AuthStateNotifier::stateChanged);
        if (!m_value)
            throw AppException(m_error);
        co_return *std::as_const(m_value);
    }
    // Set before the first suspension, so a call made during the read joins it instead of starting
    // a second one.
    m_started = true;
    m_loading = true;
    Q_EMIT stateChanged();
    std::optional<QString> key;
    try {
        key = co_await m_secureStorage.getZarnApiKey();
    } catch (...) {
        // The first caller gets the original exception; later callers get an AppException with
        // this text, without a new read.
        m_error = exceptionText(std::current_exception());
        m_loading = false;
        Q_EMIT stateChanged();
        throw;
    }
    m_value = key && !key->isEmpty();
    m_loading = false;
    Q_EMIT stateChanged();
    co_return *std::as_const(m_value);
}

void AuthStateNotifier::load()
{
    if (m_started)
        return;
    fireAndForget(value());
}

AuthStateNotifier& authStateProvider()
{
    static auto* entry = new AuthStateNotifier(serviceLocator().get<SecureStorageService>());
    return *entry;
}

}  // namespace zarn

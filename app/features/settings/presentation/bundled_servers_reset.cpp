/*
 * Removes the bundled servers' initialized flag from the preferences and reports the outcome
 * through signals. The work runs as a coroutine that reset() starts without waiting, while
 * resetFlag() can be awaited for the same result as a bool.
 */
#include "bundled_servers_reset.h"

#include "core/errors/exceptions.h"
#include "core/services/bundled_mcp_service.h"
#include "core/services/service_locator.h"
#include "core/services/storage_service.h"
#include "core/utils/fire_and_forget.h"
#include "settings_page_services.h"

#include <QPointer>

namespace zarn {

BundledServersReset::BundledServersReset(QObject* parent)
    : BundledServersReset(serviceLocator().get<SettingsPageServices>().preferences, parent)
{
}

BundledServersReset::BundledServersReset(StorageService* preferences, QObject* parent)
    : QObject(parent), m_preferences(preferences)
{
}

void BundledServersReset::reset() { fireAndForget(resetFlag()); }

QCoro::Task<bool> BundledServersReset::resetFlag()
{
    QPointer<BundledServersReset> self(this);
    m_running = true;
    Q_EMIT runningChanged();
    QString error;
    // Every failure, a missing store included, is turned into text here, so none reaches the
    // awaiting caller as an exception.
    try {
        if (!m_preferences)
            throw StorageException(QStringLiteral("The preferences store is not available"));
        const QString flag = QString::fromUtf8(BundledMcpService::kInitializedFlag);
        co_await m_preferences->remove(flag);
    } catch (...) {
        error = exceptionText(std::current_exception());
    }
    // The page was closed meanwhile: nobody to tell.
    if (!self)
        co_return error.isEmpty();
    // Cleared before the outcome is emitted, so a handler of succeeded or failed already finds the
    // run ended.
    m_running = false;
    Q_EMIT runningChanged();
    if (error.isEmpty())
        Q_EMIT succeeded();
    else
        Q_EMIT failed(error);
    co_return error.isEmpty();
}

}  // namespace zarn

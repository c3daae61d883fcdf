/*
 * Picks the updater at compile time; the non-Windows one only records its settings, and its update
 * check fails with an exception that reaches the caller when the task is awaited.
 */
#include "native_updater.h"

#include "windows_native_updater.h"

namespace zarn {

std::shared_ptr<NativeUpdater> createNativeUpdater()
{
#ifdef _WIN32
    return std::make_shared<WindowsNativeUpdater>();
#else
    return std::make_shared<LinuxNativeUpdater>();
#endif
}

QCoro::Task<> LinuxNativeUpdater::setFeedUrl(QString url)
{
    m_feedUrl = std::move(url);
    co_return;
}

QCoro::Task<> LinuxNativeUpdater::setScheduledCheckInterval(int seconds)
{
    m_intervalSeconds = seconds;
    co_return;
}

QCoro::Task<> LinuxNativeUpdater::checkForUpdates()
{
    throw UpdaterNotSupportedException();
    co_return;
}

}  // namespace zarn

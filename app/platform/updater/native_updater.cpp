#include "native_updater.h"

namespace zarn {

std::shared_ptr<NativeUpdater> createNativeUpdater() { return std::make_shared<LinuxNativeUpdater>(); }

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

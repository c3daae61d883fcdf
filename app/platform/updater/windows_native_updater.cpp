/*
 * Runs update checks on a worker thread and repeats them on a timer. Feed and interval go to the
 * shared Win32Updater, while m_schedule starts the periodic checks from the thread that owns this
 * object. Timed and direct calls take the same path through checkForUpdates(), where m_checking
 * lets one run at a time and a call made meanwhile returns without an error.
 */
#include "windows_native_updater.h"

#ifdef _WIN32

#include "win32/win32_updater.h"

#include <QCoroSignal>
#include <QThread>

namespace zarn {

namespace {

// The version of this program's updates, as its version block gives it.
constexpr const char* kCurrentVersion = "1.5.9+25";

}  // namespace

WindowsNativeUpdater::WindowsNativeUpdater()
    : m_updater(std::make_shared<host::Win32Updater>(
          host::updatePublicKeyResource(GetModuleHandleW(nullptr)).value_or(std::string()), kCurrentVersion))
{
    // The pointer is passed as a parameter because parameters are copied into the coroutine frame,
    // while a capture would belong to the temporary lambda object.
    QObject::connect(&m_schedule, &QTimer::timeout, &m_schedule, [this] {
        [](WindowsNativeUpdater* self) -> QCoro::Task<> {
            try {
                co_await self->checkForUpdates();
            } catch (...) {
                // A scheduled check is silent; the next one tries again.
            }
        }(this);
    });
}

WindowsNativeUpdater::~WindowsNativeUpdater() = default;

QCoro::Task<> WindowsNativeUpdater::setFeedUrl(QString url)
{
    m_updater->setFeedUrl(url.toStdString());
    co_return;
}

QCoro::Task<> WindowsNativeUpdater::setScheduledCheckInterval(int seconds)
{
    m_updater->setScheduledCheckInterval(seconds);
    if (seconds > 0)
        m_schedule.start(seconds * 1000);
    else
        m_schedule.stop();
    co_return;
}

QCoro::Task<> WindowsNativeUpdater::checkForUpdates()
{
    if (m_checking)
        co_return;
    m_checking = true;
    auto result = std::make_shared<host::Win32Updater::Result>();
    std::shared_ptr<host::Win32Updater> updater = m_updater;
    std::unique_ptr<QThread> thread(QThread::create([updater, result] { *result = updater->checkForUpdates(); }));
    thread->start();
    co_await qCoro(thread.get(), &QThread::finished);
    // Cleared before the throw, so a failed check does not block later ones.
    m_checking = false;
    if (result->status == host::Win32Updater::Status::failed)
        throw AppException(QString::fromStdString(result->message), QStringLiteral("UPDATE_FAILED"));
}

}  // namespace zarn

#endif

#pragma once

// Windows only: the program's own updater (windows_host/win32) behind the updater interface.
#ifdef _WIN32

#include "native_updater.h"

#include <QTimer>
#include <memory>

namespace zarn::host {
class Win32Updater;
}

namespace zarn {

// Fetches the feed, downloads the update and runs it only when its DSA signature is that of the
// public key the program carries (its resource DSAPUB). A check runs on a thread of its own, so the
// UI never waits on the network; a check that cannot run throws with the updater's words.
class WindowsNativeUpdater : public NativeUpdater {
public:
    WindowsNativeUpdater();
    ~WindowsNativeUpdater() override;

    bool isSupported() const override { return true; }
    QCoro::Task<> setFeedUrl(QString url) override;
    QCoro::Task<> setScheduledCheckInterval(int seconds) override;
    QCoro::Task<> checkForUpdates() override;

private:
    std::shared_ptr<host::Win32Updater> m_updater;
    QTimer m_schedule;
    bool m_checking = false;
};

}  // namespace zarn

#endif

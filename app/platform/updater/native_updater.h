#pragma once

#include "../../core/errors/exceptions.h"

#include <QCoroTask>
#include <QString>
#include <memory>

namespace zarn {

// The platform's own auto-updater: it fetches the appcast feed, verifies the update's signature and
// offers it in its own windows. The application only points it at the feed and asks it to check.
class NativeUpdater {
public:
    virtual ~NativeUpdater() = default;

    // Whether this platform has an updater that can check at all.
    virtual bool isSupported() const = 0;
    virtual QCoro::Task<> setFeedUrl(QString url) = 0;
    virtual QCoro::Task<> setScheduledCheckInterval(int seconds) = 0;
    // A foreground check: the updater shows its own windows. Throws when the check cannot run.
    virtual QCoro::Task<> checkForUpdates() = 0;
};

class UpdaterNotSupportedException : public AppException {
public:
    UpdaterNotSupportedException()
        : AppException(QStringLiteral("Automatic updates are not supported on this platform"),
                       QStringLiteral("UPDATES_NOT_SUPPORTED"))
    {
    }
};

// Linux has no native updater: the feed and interval are kept, nothing is downloaded, and a check
// reports that it is not supported.
class LinuxNativeUpdater : public NativeUpdater {
public:
    bool isSupported() const override { return false; }
    QCoro::Task<> setFeedUrl(QString url) override;
    QCoro::Task<> setScheduledCheckInterval(int seconds) override;
    QCoro::Task<> checkForUpdates() override;

    const QString& feedUrl() const { return m_feedUrl; }
    int intervalSeconds() const { return m_intervalSeconds; }

private:
    QString m_feedUrl;
    int m_intervalSeconds = 0;
};

// This platform's updater.
std::shared_ptr<NativeUpdater> createNativeUpdater();

}  // namespace zarn

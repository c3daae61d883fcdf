#pragma once

#include "platform/updater/native_updater.h"

#include <QStringList>
#include <stdexcept>

namespace zarn::test {

// Records what the update service asks of the platform's updater; any step can be made to fail.
class FakeNativeUpdater : public NativeUpdater {
public:
    bool supported = true;
    bool failFeed = false;
    bool failCheck = false;
    QStringList feedUrls;
    QList<int> intervals;
    int checks = 0;

    bool isSupported() const override { return supported; }
    QCoro::Task<> setFeedUrl(QString url) override
    {
        if (failFeed)
            throw std::runtime_error("feed refused");
        feedUrls << url;
        co_return;
    }
    QCoro::Task<> setScheduledCheckInterval(int seconds) override
    {
        intervals << seconds;
        co_return;
    }
    QCoro::Task<> checkForUpdates() override
    {
        ++checks;
        if (failCheck)
            throw std::runtime_error("appcast unreachable");
        co_return;
    }
};

}  // namespace zarn::test

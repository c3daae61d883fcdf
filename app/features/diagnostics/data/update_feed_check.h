#pragma once

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

namespace zarn {

// Fetches the backend's update feed directly, the way the updater is pointed at it, and writes what
// happened line by line. The request goes through a network manager of its own: no base address and
// none of the backend client's headers or credentials; the key travels only in the feed's query.
// No written line holds the key: the address shows it as "x-api-key=***", and every other line
// (Qt's error texts repeat the whole address, a body may echo it) is masked the same way.
class UpdateFeedCheck {
public:
    struct Dependencies {
        std::function<QString()> backendUrl;  // the settings' backend address
        std::function<QCoro::Task<std::optional<QString>>()> backendApiKey;  // from the secure store
        // How long the feed may take to answer in full.
        std::chrono::milliseconds timeout = std::chrono::seconds(30);
    };
    using LineWriter = std::function<void(const QString& line)>;

    // Never throws; every outcome is a line.
    static QCoro::Task<> run(Dependencies dependencies, LineWriter write);

    // The text with every "x-api-key=<value>" written "x-api-key=***" and every occurrence of the key
    // itself (as it is and percent-encoded) written "***".
    static QString masked(const QString& text, const std::optional<QString>& key);
};

}  // namespace zarn

#pragma once

#include "core/logging/logger_service.h"
#include "core/services/service_locator.h"

#include <QStringList>
#include <memory>
#include <vector>

namespace zarn::test {

// Collects every entry a logger writes while it lives.
class LogCapture {
public:
    explicit LogCapture(LoggerService& logger = serviceLocator().get<LoggerService>());
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogEntry> entries() const;
    // Each entry's printable text (message or record, then detail).
    QStringList lines() const;
    QStringList messages() const;
    bool contains(const QString& text) const;
    // Whether any entry holds the value anywhere: for checking that secrets never reach the log.
    bool anyContains(const QString& value) const { return contains(value); }
    void clear();

private:
    struct Sink;
    LoggerService& m_logger;
    std::shared_ptr<Sink> m_sink;
};

}  // namespace zarn::test

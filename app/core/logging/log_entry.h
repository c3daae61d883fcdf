#pragma once

#include "../json.h"

#include <QString>
#include <optional>

namespace zarn {

enum class LogLevel { Trace = 0, Debug, Info, Warning, Error, Fatal };

QString logLevelName(LogLevel level);

struct LogEntry {
    LogLevel level = LogLevel::Debug;
    QString message;  // the text, or the structured record printed as indented JSON
    std::optional<Json> record;
    QString detail;  // attached data or error, already masked

    // One printable text: the message (or the record) and, after a line feed, the detail.
    QString text() const;
};

// Where entries go. Sinks are called on the UI thread in call order.
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void write(const LogEntry& entry) = 0;
};

}  // namespace zarn

#pragma once

#include <QDateTime>
#include <QString>

namespace zarn {

// The relative times under message and summary bubbles, counted in whole units (truncated).
class MessageTimeFormat {
public:
    // "Just now" (under a minute, or in the future), "5m ago", "3h ago", else day/month/year as in 7/3/2025.
    static QString messageTime(const QDateTime& timestamp, const QDateTime& now = QDateTime::currentDateTime());
    // As messageTime, but past a day the local day/month and time, as in 7/3 9:05.
    static QString summaryTime(const QDateTime& timestamp, const QDateTime& now = QDateTime::currentDateTime());
};

}  // namespace zarn

/*
 * Words a message's age against a given now: both formatters ask recent() first and fall back to a
 * local date once it returns an empty text.
 */
#include "message_time_format.h"

namespace zarn {

namespace {

// Empty past a day: the caller shows a date instead.
QString recent(const QDateTime& timestamp, const QDateTime& now)
{
    // Negative for a future timestamp and 0 when either time is invalid, so both cases read "Just
    // now".
    const qint64 seconds = timestamp.secsTo(now);
    if (seconds < 60) {
        return QStringLiteral("Just now");
    }
    if (seconds < 3600) {
        return QString::number(seconds / 60) + QStringLiteral("m ago");
    }
    if (seconds < 24 * 3600) {
        // 7199 seconds give 7199 / 3600 = 1, so "1h ago"; 86400 seconds are already past this
        // branch.
        return QString::number(seconds / 3600) + QStringLiteral("h ago");
    }
    return {};
}

}  // namespace

QString MessageTimeFormat::messageTime(const QDateTime& timestamp, const QDateTime& now)
{
    const QString text = recent(timestamp, now);
    if (!text.isEmpty()) {
        return text;
    }
    const QDate day = timestamp.toLocalTime().date();
    return QStringLiteral("%1/%2/%3").arg(day.day()).arg(day.month()).arg(day.year());
}

QString MessageTimeFormat::summaryTime(const QDateTime& timestamp, const QDateTime& now)
{
    const QString text = recent(timestamp, now);
    if (!text.isEmpty()) {
        return text;
    }
    const QDateTime local = timestamp.toLocalTime();
    // Only the minute is padded, to two digits: five past nine is 9:05.
    return QStringLiteral("%1/%2 %3:%4")
        .arg(local.date().day())
        .arg(local.date().month())
        .arg(local.time().hour())
        .arg(local.time().minute(), 2, 10, QLatin1Char('0'));
}

}  // namespace zarn

#pragma once

#include "core/mcp/mcp_server_base.h"

#include <QDateTime>
#include <QTimeZone>
#include <functional>
#include <optional>

namespace zarn {

// Where the time server takes "now" and the machine's zone from; tests fix both.
struct TimeSource {
    std::function<QDateTime()> now;
    // Text without "Z" or an offset is read as wall-clock time in this zone.
    QTimeZone localZone;
    // The machine's IANA zone name; empty when the system gives none.
    QByteArray systemZoneId;

    static TimeSource system();
};

// A date and time as written in ISO 8601 form: date, then optionally "T" or a blank and
// HH:mm[:ss[.SSS]], then optionally "Z" or a numeric offset.
struct IsoDateTime {
    QDate date;
    QTime time;
    // Seconds east of UTC; "Z" is 0; none when the text names no zone.
    std::optional<int> offsetSeconds;

    static std::optional<IsoDateTime> parse(const QString& text);
    // The instant, reading a text without zone in `zone`.
    QDateTime in(const QTimeZone& zone) const;
};

// The built-in "zarn-time" server: six tools about the current time, zones, relative times, month
// lengths, timestamps and week numbers. Keeps no state.
class TimeServer : public mcp::McpServerBase {
    Q_OBJECT
public:
    explicit TimeServer(TimeSource source = TimeSource::system(), QObject* parent = nullptr);

    // Applies a date pattern (y, Y, M, d, E, H, h, m, s, S, a, quoted text) to a wall-clock time;
    // none when the pattern holds a letter it does not know.
    static std::optional<QString> formatPattern(const QDateTime& wallClock, const QString& pattern);
    // The zone of "current_time" without "timezone".
    QString systemTimeZoneName() const;

protected:
    void setupCapabilities(mcp::McpServer& server) override;

private:
    QString currentTime(const Json& arguments) const;
    QString relativeTime(const Json& arguments) const;
    QString daysInMonth(const Json& arguments) const;
    QString timestamp(const Json& arguments) const;
    QString convertTime(const Json& arguments) const;
    QString weekYear(const Json& arguments) const;

    TimeSource m_source;
};

// Entry point of the worker for "zarn-time".
QCoro::Task<> startTimeServer(mcp::IsolateStartupArgs args);

}  // namespace zarn

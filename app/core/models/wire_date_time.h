#pragma once

#include "../json.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace zarn::wire {

// A backend date-time with the precision the backend sends: microseconds, where QDateTime stops at
// milliseconds. A text with "Z" or an offset is a UTC value (the offset applied), one without is local.
//
// Read: "YYYY-MM-DD", optionally "T" or a blank and a time of day "HH", "HH:MM", "HH:MM:SS" (colons
// optional) with an optional fraction ("." or ","; digits past the sixth are dropped), optionally "Z"
// or "+HH", "+HHMM", "+HH:MM" (or "-"). A bare date is the start of that local day.
// Written: "YYYY-MM-DDTHH:MM:SS.mmm" (".uuuuuu" when the microseconds are not zero), "Z" when UTC.
class WireDateTime {
public:
    WireDateTime() = default;
    // `micros` adds 0..999 microseconds below the milliseconds of `value`.
    WireDateTime(QDateTime value, int micros = 0);

    static std::optional<WireDateTime> parse(const QString& text);

    // QDateTime in UTC or local time, to the millisecond.
    const QDateTime& dateTime() const { return m_value; }
    int microsecondsBelowMillisecond() const { return m_micros; }
    qint64 microsecondsSinceEpoch() const;
    bool isUtc() const;
    bool isValid() const { return m_value.isValid(); }

    QString toIsoString() const;  // the written form ("T")
    QString toString() const;     // the diagnostic form (a blank instead of "T")

    // The wire kit's hooks: a member of this type is read from a text and written as one.
    static WireDateTime readWire(const Json& value, const char* record, const char* key);
    Json toWire() const { return Json(toIsoString().toStdString()); }
    QString wireText() const { return toString(); }

    // Same moment and both UTC or both local.
    friend bool operator==(const WireDateTime& a, const WireDateTime& b);
    // A hidden friend: found for this type only, so it does not hide Qt's qHash overloads.
    friend size_t qHash(const WireDateTime& value, size_t seed = 0) noexcept { return value.hashValue(seed); }

private:
    QString format(QChar separator) const;
    size_t hashValue(size_t seed) const noexcept;

    QDateTime m_value;
    int m_micros = 0;
};

}  // namespace zarn::wire

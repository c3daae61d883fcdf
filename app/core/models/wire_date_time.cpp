/*
 * Splits a date-time text into a QDateTime and the 0 to 999 microseconds below its milliseconds,
 * and joins the two again for writing, comparing and hashing. Parsing goes from the pattern
 * through range checks to a local or UTC value and gives none on bad input; readWire turns that
 * into an error naming record and key.
 */
#include "wire_date_time.h"

#include "wire_record.h"

#include <QHashFunctions>
#include <QRegularExpression>
#include <QTimeZone>

namespace zarn::wire {

namespace {

const QRegularExpression& pattern()
{
    // Groups 1 to 3 are the date, 4 to 7 the time down to the fraction, 8 the zone; parse reads
    // them by number. The zone sits inside the time group, so 2024-05-01Z does not match.
    static const QRegularExpression re(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2}))"
        R"((?:[T ](\d{2})(?::?(\d{2})(?::?(\d{2})(?:[.,](\d+))?)?)?)"
        R"((Z|[+-]\d{2}(?::?\d{2})?)?)?$)"));
    return re;
}

}  // namespace

WireDateTime::WireDateTime(QDateTime value, int micros) : m_value(std::move(value)), m_micros(micros) {}

std::optional<WireDateTime> WireDateTime::parse(const QString& text)
{
    const QRegularExpressionMatch m = pattern().match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // The pattern only counts digits: QDate refuses 2024-02-30 here, and QTime refuses hour 24
    // below.
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    const int hour = m.captured(4).isEmpty() ? 0 : m.captured(4).toInt();
    const int minute = m.captured(5).isEmpty() ? 0 : m.captured(5).toInt();
    const int second = m.captured(6).isEmpty() ? 0 : m.captured(6).toInt();
    // Six digits of fraction: digits past the microsecond are dropped, fewer are padded.
    const int fraction = m.captured(7).left(6).leftJustified(6, QLatin1Char('0')).toInt();
    // A fraction of .1234567 has become 123456: 123 ms go here and 456 into the micros.
    const QTime time(hour, minute, second, fraction / 1000);
    if (!time.isValid())
        return std::nullopt;
    const QString zone = m.captured(8);
    if (zone.isEmpty()) {
        const QDateTime local(date, time, Qt::LocalTime);
        if (!local.isValid())
            return std::nullopt;
        return WireDateTime(local, fraction % 1000);
    }
    QDateTime utc(date, time, Qt::UTC);
    if (zone != QLatin1String("Z")) {
        // Both +05:30 and +0530 become 0530, an offset of 19800 seconds.
        const QString digits = QString(zone.mid(1)).remove(QLatin1Char(':'));
        const int offsetHours = digits.left(2).toInt();
        const int offsetMinutes = digits.size() > 2 ? digits.mid(2, 2).toInt() : 0;
        if (offsetMinutes > 59)
            return std::nullopt;
        const int offsetSeconds = (offsetHours * 60 + offsetMinutes) * 60;
        // 10:00+02:00 is 08:00 UTC.
        utc = utc.addSecs(zone.startsWith(QLatin1Char('-')) ? offsetSeconds : -offsetSeconds);
    }
    return WireDateTime(utc, fraction % 1000);
}

// Also holds before 1970: 1969-12-31T23:59:59.999999 is -1 ms and 999 micros, which gives -1.
qint64 WireDateTime::microsecondsSinceEpoch() const { return m_value.toMSecsSinceEpoch() * 1000 + m_micros; }

bool WireDateTime::isUtc() const { return m_value.timeSpec() == Qt::UTC; }

QString WireDateTime::format(QChar separator) const
{
    if (!m_value.isValid())
        return QStringLiteral("null");
    const QDate date = m_value.date();
    const QTime time = m_value.time();
    QString text = QStringLiteral("%1-%2-%3")
                       .arg(date.year(), 4, 10, QLatin1Char('0'))
                       .arg(date.month(), 2, 10, QLatin1Char('0'))
                       .arg(date.day(), 2, 10, QLatin1Char('0'));
    text += separator;
    text += QStringLiteral("%1:%2:%3.%4")
                .arg(time.hour(), 2, 10, QLatin1Char('0'))
                .arg(time.minute(), 2, 10, QLatin1Char('0'))
                .arg(time.second(), 2, 10, QLatin1Char('0'))
                .arg(time.msec(), 3, 10, QLatin1Char('0'));
    // Padded to three digits to continue the milliseconds: 123 ms and 4 micros give .123004.
    if (m_micros != 0)
        text += QStringLiteral("%1").arg(m_micros, 3, 10, QLatin1Char('0'));
    if (isUtc())
        text += QLatin1Char('Z');
    return text;
}

QString WireDateTime::toIsoString() const { return format(QLatin1Char('T')); }

QString WireDateTime::toString() const { return format(QLatin1Char(' ')); }

WireDateTime WireDateTime::readWire(const Json& value, const char* record, const char* key)
{
    const QString text = readText(value, record, key);
    const std::optional<WireDateTime> parsed = parse(text);
    if (!parsed)
        detail::fail(record, key, QStringLiteral("is not a date-time: %1").arg(text));
    return *parsed;
}

bool operator==(const WireDateTime& a, const WireDateTime& b)
{
    // Two invalid values of the same kind are equal; their epoch value is not consulted, since it
    // means nothing.
    return a.isUtc() == b.isUtc() && a.m_value.isValid() == b.m_value.isValid()
           && (!a.m_value.isValid() || a.microsecondsSinceEpoch() == b.microsecondsSinceEpoch());
}

size_t WireDateTime::hashValue(size_t seed) const noexcept
{
    // Uses what operator== compares, with 0 for an invalid value, so equal values hash alike.
    return qHashMulti(seed, isUtc(), isValid() ? microsecondsSinceEpoch() : qint64(0));
}

}  // namespace zarn::wire

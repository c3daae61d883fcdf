/*
 * Checks and converts single JSON values for the record templates, which pick a reader by member
 * type after dealing with missing and null keys. The strict readers report a mismatch through one
 * throwing function, so a caller never sees a half-converted value. The text functions accept
 * values of differing shapes and build on each other, from real numbers up to nested objects.
 * Equality and hash walk the same structure and have to be changed together, or equal values could
 * hash differently.
 */
#include "wire_record.h"

#include <QRegularExpression>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

namespace zarn::wire {

namespace detail {

QString typeName(const Json& value) { return QString::fromUtf8(value.type_name()); }

void fail(const char* record, const char* key, const QString& problem)
{
    // Does not return, which is why readInteger can end in a call to it without a return
    // statement.
    throw WireFormatError(QStringLiteral("%1: \"%2\" %3").arg(QLatin1String(record), QLatin1String(key), problem));
}

}  // namespace detail

using detail::fail;
using detail::typeName;

const Json& requireObject(const Json& value, const char* what)
{
    if (!value.is_object())
        throw WireFormatError(QStringLiteral("%1 must be a JSON object, got %2").arg(QLatin1String(what), typeName(value)));
    // Hands back the caller's own object, not a copy, so the reference lives only as long as the
    // argument.
    return value;
}

QString readText(const Json& value, const char* record, const char* key)
{
    if (!value.is_string())
        fail(record, key, QStringLiteral("must be text, got %1").arg(typeName(value)));
    return QString::fromStdString(value.get<std::string>());
}

qint64 readInteger(const Json& value, const char* record, const char* key)
{
    // The library's is_number_integer is also true for unsigned values, so these are excluded here
    // and get their own range check below.
    if (value.is_number_integer() && !value.is_number_unsigned())
        return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            fail(record, key, QStringLiteral("is out of range"));
        return static_cast<qint64>(number);
    }
    if (value.is_number_float()) {
        // The fraction is dropped toward zero; a value no integer can hold is refused, not wrapped.
        const double truncated = std::trunc(value.get<double>());
        // The bounds are -2^63 and 2^63, both exact as doubles. The lower one fits in qint64 and
        // is allowed; the upper one is one past the maximum and is refused. Casting a value
        // outside them would be undefined behaviour.
        if (!std::isfinite(truncated) || truncated < -9223372036854775808.0 || truncated >= 9223372036854775808.0)
            fail(record, key, QStringLiteral("is out of range"));
        return static_cast<qint64>(truncated);
    }
    fail(record, key, QStringLiteral("must be a number, got %1").arg(typeName(value)));
}

double readReal(const Json& value, const char* record, const char* key)
{
    if (!value.is_number())
        fail(record, key, QStringLiteral("must be a number, got %1").arg(typeName(value)));
    // Integers are accepted too; beyond 2^53 they may be rounded to the nearest double.
    return value.get<double>();
}

bool readBoolean(const Json& value, const char* record, const char* key)
{
    if (!value.is_boolean())
        fail(record, key, QStringLiteral("must be a boolean, got %1").arg(typeName(value)));
    return value.get<bool>();
}

Json readObject(const Json& value, const char* record, const char* key)
{
    if (!value.is_object())
        fail(record, key, QStringLiteral("must be an object, got %1").arg(typeName(value)));
    return value;
}

QStringList readTextList(const Json& value, const char* record, const char* key)
{
    if (!value.is_array())
        fail(record, key, QStringLiteral("must be an array, got %1").arg(typeName(value)));
    QStringList list;
    list.reserve(static_cast<qsizetype>(value.size()));
    // Counts from zero for the error message; one bad item fails the whole list.
    qsizetype index = 0;
    for (const Json& element : value) {
        if (!element.is_string())
            fail(record, key, QStringLiteral("item %1 must be text, got %2").arg(index).arg(typeName(element)));
        list << QString::fromStdString(element.get<std::string>());
        ++index;
    }
    return list;
}

std::optional<QString> optionalText(const Json& object, const char* record, const char* key)
{
    const auto it = object.find(key);
    // Null has to be caught here, because readText would reject it as not being text.
    if (it == object.end() || it->is_null())
        return std::nullopt;
    return readText(*it, record, key);
}

QString realText(double value)
{
    // NaN and the infinities are handled first: to_chars would spell them without a point or an
    // exponent, and the suffix below would turn nan into nan.0.
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    char buffer[64];
    // Without a precision argument to_chars writes the shortest text that reads back as the same
    // double. It adds no terminating zero, so the length comes from result.ptr.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

QString textForm(const Json& value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    // Tested before the signed case, which would also match and could not hold values above 2^63 -
    // 1.
    if (value.is_number_unsigned())
        return QString::number(value.get<std::uint64_t>());
    if (value.is_number_integer())
        return QString::number(value.get<std::int64_t>());
    if (value.is_number_float())
        return realText(value.get<double>());
    // Booleans, null, arrays and objects end up here; null gives the text null.
    return QString::fromStdString(value.dump());
}

QString jsonText(const Json& value)
{
    if (value.is_object()) {
        QStringList pairs;
        for (auto it = value.begin(); it != value.end(); ++it)
            pairs << QString::fromStdString(it.key()) + QStringLiteral(": ") + jsonText(it.value());
        return QLatin1Char('{') + pairs.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    if (value.is_array()) {
        QStringList items;
        for (const Json& item : value)
            items << jsonText(item);
        return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    // Leaves end the recursion here, so texts stay unquoted at every depth and the result is not
    // meant to be parsed again.
    return textForm(value);
}

bool jsonEqual(const Json& a, const Json& b)
{
    // Comes before the type check because 1 and 1.0 have different JSON types and would otherwise
    // be unequal.
    if (a.is_number() && b.is_number())
        return a == b;
    if (a.type() != b.type())
        return false;
    if (a.is_object()) {
        if (a.size() != b.size())
            return false;
        // Keys are unique within an object, so with equal sizes it is enough to find each key of a
        // in b.
        for (auto it = a.begin(); it != a.end(); ++it) {
            const auto other = b.find(it.key());
            if (other == b.end() || !jsonEqual(it.value(), *other))
                return false;
        }
        return true;
    }
    if (a.is_array()) {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (!jsonEqual(a[i], b[i]))
                return false;
        return true;
    }
    return a == b;
}

size_t jsonHash(const Json& value, size_t seed)
{
    // Hashed as a double whatever the stored type, so that 1 and 1.0, which jsonEqual treats as
    // equal, get the same hash.
    if (value.is_number())
        return qHash(value.get<double>(), seed);
    if (value.is_object()) {
        // Key order takes no part: the pairs' hashes are summed.
        size_t sum = 0;
        // Each key's hash seeds the hash of its value, so swapping the values of two keys normally
        // changes the sum, while reordering the pairs does not.
        for (auto it = value.begin(); it != value.end(); ++it)
            sum += jsonHash(it.value(), qHash(QString::fromStdString(it.key()), 0));
        return qHashMulti(seed, 'o', sum);
    }
    if (value.is_array()) {
        size_t h = qHash('a', seed);
        // Each item's hash seeds the next, which makes the order of the items count.
        for (const Json& item : value)
            h = jsonHash(item, h);
        return h;
    }
    return qHash(QString::fromStdString(value.dump()), seed);
}

std::optional<QDateTime> parseDateTime(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    QString value = text->trimmed();
    // Qt reads at most milliseconds; backends often send micro- or nanoseconds.
    static const QRegularExpression longFraction(QStringLiteral("(\\.\\d{3})\\d+"));
    // Cuts 12:00:00.123456Z to 12:00:00.123Z; the zone after the digits is kept.
    value.replace(longFraction, QStringLiteral("\\1"));
    QDateTime parsed = QDateTime::fromString(value, Qt::ISODateWithMs);
    // A text with an offset is a UTC date-time, the offset applied: its day is the UTC day.
    if (parsed.isValid() && parsed.timeSpec() == Qt::OffsetFromUTC)
        return parsed.toUTC();
    if (parsed.isValid())
        return parsed;
    const QDate date = QDate::fromString(value, Qt::ISODate);
    // Uses the first moment that exists on that local day, which need not be 00:00 where clocks
    // change at midnight.
    if (date.isValid())
        return date.startOfDay();
    return std::nullopt;
}

}  // namespace zarn::wire

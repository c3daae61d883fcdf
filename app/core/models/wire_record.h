#pragma once

#include "../json.h"
#include "../utils/json_reader.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>
#include <concepts>
#include <optional>
#include <tuple>
#include <type_traits>

// The backend's wire records: each record type lists its fields once, as (JSON key, member) pairs in
// table order, and this kit derives from that list the strict reader, the writer (every key, in that
// order, absent values as null), value equality, a consistent hash and the diagnostic text form.
//
// A member's C++ type says how its key is read:
//   QString                text
//   qint64                 any JSON number, the fraction dropped (2.9 gives 2, -2.9 gives -2)
//   double                 any JSON number, as a real (written back as a real: 1500 gives 1500.0)
//   bool                   boolean
//   Json                   any JSON value, kept as read (Rule::Object: a JSON object only)
//   QStringList            an array of texts
//   QList<R>               an array of objects, each read by R's strict reader
//   a record type R        a JSON object, read by R's strict reader (a nested record)
//   a value type V         whatever V::readWire accepts (WireDateTime: a date-time text)
//   std::optional<X>       the same, but the key may be missing or null
// A boolean or a text is never taken for a number, nor the reverse.
//
// A record type:
//   struct ThingDto : zarn::wire::Record<ThingDto> {
//       QString id;
//       std::optional<qint64> count;
//       static constexpr const char* kTypeName = "ThingDto";
//       static constexpr auto fields() { return std::tuple{wire::field("id", &ThingDto::id),
//                                                          wire::field("count", &ThingDto::count)}; }
//   };
namespace zarn::wire {

// Every reader failure: the record type and the key are named in the message.
using WireFormatError = JsonTypeError;

enum class Rule {
    Plain,
    Object,  // a Json member that must hold a JSON object
    Masked,  // shown as "***" in the text form (passwords)
};

template <typename R, typename V>
struct Field {
    const char* key;
    V R::*member;
    Rule rule;
    const char* name = nullptr;  // the field's name in the text form when it is not the key
};

template <typename R, typename V>
constexpr Field<R, V> field(const char* key, V R::*member, Rule rule = Rule::Plain)
{
    return Field<R, V>{key, member, rule};
}

// A field whose member is named otherwise than its key (the text form shows that name).
template <typename R, typename V>
constexpr Field<R, V> namedField(const char* key, const char* name, V R::*member)
{
    return Field<R, V>{key, member, Rule::Plain, name};
}

template <typename T>
concept WireRecord = requires {
    { T::kTypeName } -> std::convertible_to<const char*>;
    T::fields();
};

// A member type that reads, writes and shows itself: static V readWire(const Json&, record, key),
// Json toWire() const, QString wireText() const, plus == and qHash.
template <typename T>
concept WireValue = requires(const T& value, const Json& json) {
    { T::readWire(json, "", "") } -> std::same_as<T>;
    { value.toWire() } -> std::same_as<Json>;
    { value.wireText() } -> std::convertible_to<QString>;
};

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <typename T>
struct IsRecordList : std::false_type {};
template <WireRecord T>
struct IsRecordList<QList<T>> : std::true_type {};

// ---- single values ----------------------------------------------------------------------------

// The value must be a JSON object; `what` names it in the error.
const Json& requireObject(const Json& value, const char* what);

// Each checks the JSON type of a present, non-null value and fails naming record and key.
QString readText(const Json& value, const char* record, const char* key);
qint64 readInteger(const Json& value, const char* record, const char* key);
double readReal(const Json& value, const char* record, const char* key);
bool readBoolean(const Json& value, const char* record, const char* key);
Json readObject(const Json& value, const char* record, const char* key);
QStringList readTextList(const Json& value, const char* record, const char* key);

// A text key that may be missing or null; a present value of another type fails.
std::optional<QString> optionalText(const Json& object, const char* record, const char* key);

// What the tolerant readers store for a value sent in another shape: a text as it is, a whole number
// as its digits, a real as its shortest form (2.5; 42.0), a boolean as true/false, arrays and objects
// as compact JSON.
QString textForm(const Json& value);
// The shortest text that reads back as the same number, always with a fraction or an exponent
// (1500.0, 2.5, 1e+21).
QString realText(double value);
// Diagnostic text of a JSON value: texts unquoted, arrays "[a, b]", objects "{k: v, ...}".
QString jsonText(const Json& value);

// Deep equality and a hash consistent with it: objects by keys and values whatever their order, arrays
// in order, numbers by value (1 equals 1.0).
bool jsonEqual(const Json& a, const Json& b);
size_t jsonHash(const Json& value, size_t seed = 0);

// A wire date-time text as a date-time: ISO-8601 with or without fraction (more than three fraction
// digits are cut to milliseconds) and offset, or a bare date (start of that day). None when absent or
// when it does not parse.
std::optional<QDateTime> parseDateTime(const std::optional<QString>& text);

template <WireRecord R>
R read(const Json& json);
template <WireRecord R>
Json write(const R& record);
template <WireRecord R>
QString text(const R& record);
template <WireRecord R>
bool equal(const R& a, const R& b);
template <WireRecord R>
size_t hash(const R& record, size_t seed);

namespace detail {

[[noreturn]] void fail(const char* record, const char* key, const QString& problem);
QString typeName(const Json& value);

template <typename V>
V readPresent(const Json& value, const char* record, const char* key, Rule rule)
{
    if constexpr (std::is_same_v<V, QString>) {
        return readText(value, record, key);
    } else if constexpr (std::is_same_v<V, bool>) {
        return readBoolean(value, record, key);
    } else if constexpr (std::is_same_v<V, qint64>) {
        return readInteger(value, record, key);
    } else if constexpr (std::is_same_v<V, double>) {
        return readReal(value, record, key);
    } else if constexpr (std::is_same_v<V, Json>) {
        return rule == Rule::Object ? readObject(value, record, key) : value;
    } else if constexpr (std::is_same_v<V, QStringList>) {
        return readTextList(value, record, key);
    } else if constexpr (WireValue<V>) {
        return V::readWire(value, record, key);
    } else if constexpr (WireRecord<V>) {
        try {
            return wire::read<V>(value);
        } catch (const WireFormatError& e) {
            fail(record, key, e.message());
        }
    } else if constexpr (IsRecordList<V>::value) {
        using Item = typename V::value_type;
        if (!value.is_array())
            fail(record, key, QStringLiteral("must be an array, got %1").arg(typeName(value)));
        V list;
        list.reserve(static_cast<qsizetype>(value.size()));
        qsizetype index = 0;
        for (const Json& element : value) {
            try {
                list.push_back(wire::read<Item>(element));
            } catch (const WireFormatError& e) {
                fail(record, key, QStringLiteral("item %1: %2").arg(index).arg(e.message()));
            }
            ++index;
        }
        return list;
    } else {
        static_assert(!sizeof(V), "no wire reading for this member type");
    }
}

template <typename V>
V readMember(const Json& object, const char* record, const char* key, Rule rule)
{
    const auto it = object.find(key);
    if constexpr (IsOptional<V>::value) {
        if (it == object.end() || it->is_null())
            return std::nullopt;
        return readPresent<typename V::value_type>(*it, record, key, rule);
    } else {
        if (it == object.end() || it->is_null())
            fail(record, key, QStringLiteral("is required"));
        return readPresent<V>(*it, record, key, rule);
    }
}

template <typename V>
Json writeValue(const V& value)
{
    if constexpr (IsOptional<V>::value) {
        return value ? writeValue(*value) : Json(nullptr);
    } else if constexpr (std::is_same_v<V, QString>) {
        return Json(value.toStdString());
    } else if constexpr (std::is_same_v<V, bool> || std::is_same_v<V, qint64> || std::is_same_v<V, double>) {
        return Json(value);
    } else if constexpr (std::is_same_v<V, Json>) {
        return value;
    } else if constexpr (std::is_same_v<V, QStringList>) {
        Json out = Json::array();
        for (const QString& item : value)
            out.push_back(item.toStdString());
        return out;
    } else if constexpr (WireValue<V>) {
        return value.toWire();
    } else if constexpr (WireRecord<V>) {
        return wire::write(value);
    } else if constexpr (IsRecordList<V>::value) {
        Json out = Json::array();
        for (const auto& item : value)
            out.push_back(wire::write(item));
        return out;
    } else {
        static_assert(!sizeof(V), "no wire writing for this member type");
    }
}

template <typename V>
QString valueText(const V& value)
{
    if constexpr (IsOptional<V>::value) {
        return value ? valueText(*value) : QStringLiteral("null");
    } else if constexpr (std::is_same_v<V, QString>) {
        return value;
    } else if constexpr (std::is_same_v<V, bool>) {
        return value ? QStringLiteral("true") : QStringLiteral("false");
    } else if constexpr (std::is_same_v<V, qint64>) {
        return QString::number(value);
    } else if constexpr (std::is_same_v<V, double>) {
        return realText(value);
    } else if constexpr (std::is_same_v<V, Json>) {
        return jsonText(value);
    } else if constexpr (std::is_same_v<V, QStringList>) {
        return QLatin1Char('[') + value.join(QStringLiteral(", ")) + QLatin1Char(']');
    } else if constexpr (WireValue<V>) {
        return value.wireText();
    } else if constexpr (WireRecord<V>) {
        return wire::text(value);
    } else if constexpr (IsRecordList<V>::value) {
        QStringList items;
        for (const auto& item : value)
            items << wire::text(item);
        return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
    } else {
        static_assert(!sizeof(V), "no text form for this member type");
    }
}

template <typename V>
bool isPresent(const V& value)
{
    if constexpr (IsOptional<V>::value)
        return value.has_value();
    else
        return true;
}

template <typename V>
bool valueEqual(const V& a, const V& b)
{
    if constexpr (IsOptional<V>::value) {
        if (a.has_value() != b.has_value())
            return false;
        return !a || valueEqual(*a, *b);
    } else if constexpr (std::is_same_v<V, Json>) {
        return jsonEqual(a, b);
    } else if constexpr (IsRecordList<V>::value) {
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i)
            if (!wire::equal(a[i], b[i]))
                return false;
        return true;
    } else {
        return a == b;
    }
}

template <typename V>
size_t valueHash(const V& value, size_t seed)
{
    if constexpr (IsOptional<V>::value) {
        return value ? valueHash(*value, seed + 1) : qHash(0, seed);
    } else if constexpr (std::is_same_v<V, Json>) {
        return jsonHash(value, seed);
    } else if constexpr (std::is_same_v<V, QStringList>) {
        return qHashRange(value.begin(), value.end(), seed);
    } else if constexpr (IsRecordList<V>::value) {
        size_t h = seed;
        for (const auto& item : value)
            h = wire::hash(item, h);
        return h;
    } else {
        return qHash(value, seed);
    }
}

}  // namespace detail

template <WireRecord R>
R read(const Json& json)
{
    requireObject(json, R::kTypeName);
    R record{};
    std::apply(
        [&](const auto&... f) {
            ((record.*(f.member) = detail::readMember<std::remove_cvref_t<decltype(record.*(f.member))>>(
                  json, R::kTypeName, f.key, f.rule)),
             ...);
        },
        R::fields());
    return record;
}

template <WireRecord R>
Json write(const R& record)
{
    Json out = Json::object();
    std::apply([&](const auto&... f) { ((out[f.key] = detail::writeValue(record.*(f.member))), ...); }, R::fields());
    return out;
}

template <WireRecord R>
QString text(const R& record)
{
    QStringList parts;
    std::apply(
        [&](const auto&... f) {
            ((parts << QString::fromLatin1(f.name ? f.name : f.key) + QStringLiteral(": ")
                           + (f.rule == Rule::Masked && detail::isPresent(record.*(f.member))
                                  ? QStringLiteral("***")
                                  : detail::valueText(record.*(f.member)))),
             ...);
        },
        R::fields());
    return QString::fromLatin1(R::kTypeName) + QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

template <WireRecord R>
bool equal(const R& a, const R& b)
{
    return std::apply([&](const auto&... f) { return (detail::valueEqual(a.*(f.member), b.*(f.member)) && ...); },
                      R::fields());
}

template <WireRecord R>
size_t hash(const R& record, size_t seed)
{
    size_t h = qHash(QLatin1String(R::kTypeName), seed);
    std::apply([&](const auto&... f) { ((h = detail::valueHash(record.*(f.member), h)), ...); }, R::fields());
    return h;
}

// The shared face of a record type: strict reader, writer, text form, equality and hash.
template <typename Derived>
struct Record {
    static Derived fromJson(const Json& json) { return wire::read<Derived>(json); }
    Json toJson() const { return wire::write(self()); }
    QString toString() const { return wire::text(self()); }

    friend bool operator==(const Derived& a, const Derived& b) { return wire::equal(a, b); }
    friend size_t qHash(const Derived& record, size_t seed = 0) { return wire::hash(record, seed); }

private:
    const Derived& self() const { return static_cast<const Derived&>(*this); }
};

}  // namespace zarn::wire

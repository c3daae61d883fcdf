/*
 * Answers questions about dates and times: the current time, the distance from now, month lengths,
 * timestamps, zone conversion and week numbers. Each tool is a const method that takes the JSON
 * arguments and returns a sentence; setupCapabilities wraps it in a handler that turns exceptions
 * into error results. Clock and local zone come from the TimeSource given to the constructor, so
 * the methods share no state that changes between calls. Text input goes through IsoDateTime,
 * which keeps the written date and time apart from an optional offset until a method picks the
 * zone for text that has none. Output patterns are rendered by a small formatter of its own.
 */
#include "time_server.h"

#include <QLocale>
#include <QRegularExpression>
#include <stdexcept>

namespace zarn {

namespace {

// A text that cannot be read as a date or time. Its text form names the kind, as the model sees it.
class FormatException : public std::runtime_error {
public:
    // The prefix becomes part of what(), so code that passes the message on carries the kind of
    // error along without knowing this type.
    explicit FormatException(const QString& message)
        : std::runtime_error(QStringLiteral("FormatException: %1").arg(message).toStdString())
    {
    }
};

bool present(const Json& arguments, const char* key)
{
    return arguments.is_object() && arguments.contains(key) && !arguments[key].is_null();
}

// Tells three cases apart: a missing or null argument gives nullopt, text gives its value, and a
// value of another type throws instead of passing for absent.
std::optional<QString> optionalText(const Json& arguments, const char* key)
{
    if (!present(arguments, key))
        return std::nullopt;
    if (!arguments[key].is_string())
        throw std::invalid_argument(QStringLiteral("The argument \"%1\" must be text").arg(QLatin1String(key)).toStdString());
    return fromStd(arguments[key].get<std::string>());
}

// Missing and null both count as missing here. An empty string is present and is returned, so
// callers have to cope with empty text.
QString requiredText(const Json& arguments, const char* key)
{
    const std::optional<QString> value = optionalText(arguments, key);
    if (!value)
        throw std::invalid_argument(QStringLiteral("The argument \"%1\" is missing").arg(QLatin1String(key)).toStdString());
    return *value;
}

QTimeZone zoneNamed(const QString& name)
{
    // Only names of the system's time-zone list: Qt opens any other name as a path below the zone
    // folder, where "../" climbs out and a FIFO blocks the worker for good.
    if (!QTimeZone::isTimeZoneIdAvailable(name.toUtf8()))
        throw std::invalid_argument(QStringLiteral("Unknown time zone: %1").arg(name).toStdString());
    const QTimeZone zone(name.toUtf8());
    // A listed name can still fail to load, and an invalid QTimeZone must not reach the
    // calculations, so this gives the same error as an unknown name.
    if (!zone.isValid())
        throw std::invalid_argument(QStringLiteral("Unknown time zone: %1").arg(name).toStdString());
    return zone;
}

// For methods whose parse error goes straight to the handler. convertTime calls parse itself,
// because it wraps its errors in a FormatException and would otherwise show the prefix twice.
IsoDateTime readTime(const QString& text)
{
    const std::optional<IsoDateTime> parsed = IsoDateTime::parse(text);
    if (!parsed)
        throw FormatException(QStringLiteral("Invalid time format: %1").arg(text));
    return *parsed;
}

QString twoDigits(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

// Offered to clients as the enum of the format argument. currentTime does not compare its input
// with this list, so other patterns reach the formatter as well. A new entry should use only
// letters that formatPattern knows after the replacements in currentTime.
const char* const kFormats[] = {"h:mm A",     "h:mm:ss A",  "YYYY-MM-DD HH:mm:ss", "YYYY-MM-DD", "YYYY-MM",
                                "MM/DD/YYYY", "MM/DD/YY",   "YYYY/MM/DD",          "YYYY/MM"};

}  // namespace

// The clock is a function and is read anew on each use, while the zone and its id are read once
// here. A change of the system's zone is therefore not noticed by a source that already exists.
TimeSource TimeSource::system()
{
    TimeSource source;
    source.now = [] { return QDateTime::currentDateTimeUtc(); };
    source.localZone = QTimeZone::systemTimeZone();
    source.systemZoneId = QTimeZone::systemTimeZoneId();
    return source;
}

std::optional<IsoDateTime> IsoDateTime::parse(const QString& text)
{
    // Groups 1 to 3 are the date, 4 to 7 the optional time with its fraction, 8 a Z, and 9 to 11
    // the sign, hours and minutes of an offset. The code below addresses them by number, so a new
    // capturing group shifts them. Hours need minutes, while seconds and the fraction may be left
    // out.
    static const QRegularExpression form(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})"
        "(?:[Tt ](\\d{2}):(\\d{2})(?::(\\d{2})(?:[.,](\\d{1,9}))?)?)?"
        "\\s*(?:([Zz])|([+-])(\\d{2})(?::?(\\d{2}))?)?$"));
    const QRegularExpressionMatch match = form.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    IsoDateTime parsed;
    // The pattern only guarantees digits; whether the day exists is checked further down through
    // isValid.
    parsed.date = QDate(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    int milliseconds = 0;
    // Pads the fraction on the right and cuts it to three digits, since it counts from the decimal
    // point: "5" becomes "500" and gives 500 ms, "05" gives 50 ms, and "123456" gives 123 ms
    // without rounding.
    if (!match.captured(7).isEmpty())
        milliseconds = (match.captured(7) + QStringLiteral("00")).left(3).toInt();
    // Groups that did not take part are empty and convert to 0, so a date alone means midnight.
    parsed.time = QTime(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt(), milliseconds);
    // Turns away values that have the right shape but do not exist, such as 30 February or hour
    // 24.
    if (!parsed.date.isValid() || !parsed.time.isValid())
        return std::nullopt;
    // A Z is stored as an offset of 0, which differs from no offset at all: only in the latter
    // case does the zone chosen by the caller apply.
    if (!match.captured(8).isEmpty()) {
        parsed.offsetSeconds = 0;
    } else if (!match.captured(9).isEmpty()) {
        const int hours = match.captured(10).toInt();
        const int minutes = match.captured(11).toInt();
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        const int sign = match.captured(9) == QLatin1String("-") ? -1 : 1;
        // "+05:30" gives 5 * 3600 + 30 * 60 = 19800, and "-05", with its minutes left out, gives
        // -18000. The sign covers hours and minutes together.
        parsed.offsetSeconds = sign * (hours * 3600 + minutes * 60);
    }
    return parsed;
}

QDateTime IsoDateTime::in(const QTimeZone& zone) const
{
    // Tests whether an offset was written, not its value, so an offset of 0 also wins over the
    // zone passed in.
    if (offsetSeconds)
        return QDateTime(date, time, Qt::OffsetFromUTC, *offsetSeconds);
    return QDateTime(date, time, zone);
}

// Walks the pattern once, run by run: quoted text and characters other than ASCII letters are
// copied, and a run of one letter is replaced by a field of the given date and time. No zone
// conversion happens here, so callers pass a value already in the wanted zone. One unknown letter
// makes the whole result nullopt, and the text built so far is dropped.
std::optional<QString> TimeServer::formatPattern(const QDateTime& wallClock, const QString& pattern)
{
    const QDate date = wallClock.date();
    const QTime time = wallClock.time();
    // Month and day names are English whatever the locale of the machine.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    QString out;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar letter = pattern[i];
        if (letter == QLatin1Char('\'')) {
            // Quoted text; two quotes stand for one.
            qsizetype end = i + 1;
            if (end < pattern.size() && pattern[end] == QLatin1Char('\'')) {
                out += QLatin1Char('\'');
                i += 2;
                continue;
            }
            // Copies up to the closing quote, with a doubled quote inside adding one quote and
            // going on. Without a closing quote the rest of the pattern is literal; the index then
            // lands one past the size, which ends the outer loop.
            while (end < pattern.size()) {
                if (pattern[end] == QLatin1Char('\'')) {
                    if (end + 1 < pattern.size() && pattern[end + 1] == QLatin1Char('\'')) {
                        out += QLatin1Char('\'');
                        end += 2;
                        continue;
                    }
                    break;
                }
                out += pattern[end++];
            }
            i = end + 1;
            continue;
        }
        if (!(letter >= QLatin1Char('a') && letter <= QLatin1Char('z')) && !(letter >= QLatin1Char('A') && letter <= QLatin1Char('Z'))) {
            out += letter;
            ++i;
            continue;
        }
        // The length of the run selects the form of the field, so "M", "MM" and "MMM" are three
        // different requests.
        qsizetype count = 1;
        while (i + count < pattern.size() && pattern[i + count] == letter)
            ++count;
        i += count;
        const int width = static_cast<int>(count);
        // The run length is a minimum width, not a limit: for day 5, "d" gives "5" and "dd" gives
        // "05", while day 15 under "d" still gives "15".
        auto padded = [&](int value) { return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0')); };
        switch (letter.unicode()) {
        // Both cases are accepted because currentTime rewrites only the four-letter year; the "YY"
        // of "MM/DD/YY" arrives here unchanged.
        case 'y':
        case 'Y':
            // Two letters: the last two digits of the year.
            out += count == 2 ? twoDigits(date.year() % 100) : padded(date.year());
            break;
        case 'M':
            // Four or more letters give the full name, three the short one, fewer the number:
            // March is "March", "Mar", "03" or "3".
            if (count >= 4)
                out += english.monthName(date.month(), QLocale::LongFormat);
            else if (count == 3)
                out += english.monthName(date.month(), QLocale::ShortFormat);
            else
                out += padded(date.month());
            break;
        case 'd':
            out += padded(date.day());
            break;
        case 'E':
            out += english.dayName(date.dayOfWeek(), count >= 4 ? QLocale::LongFormat : QLocale::ShortFormat);
            break;
        case 'H':
            out += padded(time.hour());
            break;
        case 'h':
            // On the twelve-hour clock both midnight and noon read 12: hour 0 gives 12, hour 12
            // gives 12 and hour 13 gives 1.
            out += padded(time.hour() % 12 == 0 ? 12 : time.hour() % 12);
            break;
        case 'm':
            out += padded(time.minute());
            break;
        case 's':
            out += padded(time.second());
            break;
        case 'S':
            // Digits of the fraction from the left, not a padded number. With 7 ms the text starts
            // as "007", so "S" gives "0", "SSS" gives "007" and "SSSS" gives "0070".
            out += QStringLiteral("%1").arg(time.msec(), 3, 10, QLatin1Char('0')).append(QString(width, QLatin1Char('0'))).left(width);
            break;
        case 'a':
            // The run length plays no part here. Noon already counts as PM, since only hours 0 to
            // 11 are below 12.
            out += time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
            break;
        default:
            return std::nullopt;
        }
    }
    return out;
}

TimeServer::TimeServer(TimeSource source, QObject* parent)
    : McpServerBase(QStringLiteral("zarn-time"), QStringLiteral("1.0.5"), parent), m_source(std::move(source))
{
}

QString TimeServer::systemTimeZoneName() const
{
    // The system's own IANA zone; the offset table only when the system names none.
    if (!m_source.systemZoneId.isEmpty() && QTimeZone(m_source.systemZoneId).isValid())
        return QString::fromUtf8(m_source.systemZoneId);
    // The offset is the one in force at this moment, daylight saving included. An invalid local
    // zone counts as 0 hours and so ends at UTC.
    const int hours = m_source.localZone.isValid() ? m_source.localZone.offsetFromUtc(m_source.now()) / 3600 : 0;
    switch (hours) {
    case -8: return QStringLiteral("America/Los_Angeles");
    case -7: return QStringLiteral("America/Denver");
    case -6: return QStringLiteral("America/Chicago");
    case -5: return QStringLiteral("America/New_York");
    case 1: return QStringLiteral("Europe/London");
    case 8: return QStringLiteral("Asia/Shanghai");
    case 9: return QStringLiteral("Asia/Tokyo");
    default: return QStringLiteral("UTC");
    }
}

QString TimeServer::currentTime(const Json& arguments) const
{
    const QString format = requiredText(arguments, "format");
    const std::optional<QString> requested = optionalText(arguments, "timezone");
    const QString zoneName = requested ? *requested : systemTimeZoneName();
    // The system's own name passes the same check as one given by the client, so a bad zone fails
    // before the clock is read.
    const QTimeZone zone = zoneNamed(zoneName);
    // Read once, so that the UTC text and the zone text describe the same instant.
    const QDateTime now = m_source.now();
    QString pattern = format;
    // Rewrites the letters offered to clients into those of formatPattern: "YYYY-MM-DD HH:mm:ss"
    // becomes "yyyy-MM-dd HH:mm:ss", and "h:mm A" becomes "h:mm a". MM and mm keep their case,
    // because that is what separates months from minutes.
    pattern.replace(QStringLiteral("YYYY"), QStringLiteral("yyyy"));
    pattern.replace(QStringLiteral("DD"), QStringLiteral("dd"));
    pattern.replace(QLatin1Char('A'), QLatin1Char('a'));
    auto format_ = [&](const QDateTime& wallClock) {
        // A pattern with an unknown letter does not fail the call; the time is given in ISO form
        // with milliseconds instead.
        return formatPattern(wallClock, pattern).value_or(wallClock.toString(Qt::ISODateWithMs));
    };
    // All three texts go into one arg call, which fills the places in a single pass. A "%2" copied
    // from the client's pattern into the output is therefore not taken for a place marker.
    return QStringLiteral("Current UTC time is %1, and the time in %2 is %3.")
        .arg(format_(now.toUTC()), zoneName, format_(now.toTimeZone(zone)));
}

QString TimeServer::relativeTime(const Json& arguments) const
{
    const QString text = requiredText(arguments, "time");
    // Text without an offset is read as local time; a written offset or Z takes precedence.
    const QDateTime then = readTime(text).in(m_source.localZone);
    const qint64 seconds = then.secsTo(m_source.now());
    // The units are tried from the largest down and the first that fits is used, with the
    // remainder dropped: 7250 seconds skip the day test and give 7250 / 3600 = 2 hours.
    if (seconds >= 86400)
        return QStringLiteral("%1 days ago").arg(seconds / 86400);
    if (seconds >= 3600)
        return QStringLiteral("%1 hours ago").arg(seconds / 3600);
    if (seconds >= 60)
        return QStringLiteral("%1 minutes ago").arg(seconds / 60);
    if (seconds >= 1)
        return QStringLiteral("%1 seconds ago").arg(seconds);
    return QStringLiteral("now");
}

QString TimeServer::daysInMonth(const Json& arguments) const
{
    const std::optional<QString> text = optionalText(arguments, "date");
    const QDateTime moment = text ? readTime(*text).in(m_source.localZone) : m_source.now();
    // Brought back to the local zone because a written offset can put the moment in another month.
    // With a local zone eight hours ahead of UTC, "2024-01-31T23:30:00Z" falls on 1 February, so
    // the answer is 29.
    return QStringLiteral("The number of days in month is %1.").arg(moment.toTimeZone(m_source.localZone).date().daysInMonth());
}

QString TimeServer::timestamp(const Json& arguments) const
{
    const std::optional<QString> text = optionalText(arguments, "time");
    if (!text)
        return QStringLiteral("The current timestamp is %1 ms.").arg(m_source.now().toMSecsSinceEpoch());
    // Text without an offset is read as UTC here, not in the local zone as in the other methods
    // that take a date: "1970-01-01 00:00:01" gives 1000. A written offset still counts, so
    // "1970-01-01T01:00:00+01:00" gives 0.
    const QDateTime moment = readTime(*text).in(QTimeZone::utc());
    // The two arg calls may be chained because the text has already passed the parser, whose form
    // has no percent sign that the second call could mistake for a place.
    return QStringLiteral("The timestamp of %1 (parsed as UTC) is %2 ms.").arg(*text).arg(moment.toMSecsSinceEpoch());
}

QString TimeServer::convertTime(const Json& arguments) const
{
    // The whole body is inside the try, so missing arguments and unknown zones get the same
    // wrapping and the hint about zone names as unreadable times do.
    try {
        const QString sourceName = requiredText(arguments, "sourceTimezone");
        const QString targetName = requiredText(arguments, "targetTimezone");
        const QTimeZone source = zoneNamed(sourceName);
        const QTimeZone target = zoneNamed(targetName);
        const QString text = requiredText(arguments, "time");
        const std::optional<IsoDateTime> parsed = IsoDateTime::parse(text);
        if (!parsed)
            throw std::invalid_argument(QStringLiteral("Invalid time format: %1").arg(text).toStdString());
        // The time as written (a numeric offset brought to UTC first), seconds kept, read in the source zone.
        QDateTime written(parsed->date, parsed->time, QTimeZone::utc());
        // With "2025-03-23T12:00:00+02:00" this leaves 10:00, which is then read as the wall clock
        // of the source zone.
        if (parsed->offsetSeconds)
            written = parsed->in(QTimeZone::utc()).toUTC();
        const QTime wholeSeconds(written.time().hour(), written.time().minute(), written.time().second());
        const QDateTime instant(written.date(), wholeSeconds, source);
        const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
        // Both offsets are taken at the converted instant, so daylight saving on that date counts:
        // from Asia/Shanghai to Europe/London the result is -8 in January and -7 in July.
        const int difference = (target.offsetFromUtc(instant) - source.offsetFromUtc(instant)) / 3600;
        return QStringLiteral("Current time in %1 is %2, and the time in %3 is %4. The time difference is %5 hours.")
            .arg(sourceName, instant.toTimeZone(source).toString(format), targetName,
                 instant.toTimeZone(target).toString(format))
            .arg(difference);
    } catch (const std::exception& e) {
        throw FormatException(QStringLiteral("Error converting time: %1. Make sure timezones are valid IANA names.")
                                  .arg(QString::fromUtf8(e.what())));
    }
}

QString TimeServer::weekYear(const Json& arguments) const
{
    const std::optional<QString> text = optionalText(arguments, "date");
    const QDateTime moment = text ? readTime(*text).in(m_source.localZone) : m_source.now();
    // The calendar day is taken in the local zone, as a written offset may move the moment to the
    // day before or after.
    const QDate date = moment.toTimeZone(m_source.localZone).date();
    // Counts blocks of seven days from 1 January, whatever weekday that is: 23 March 2025 is day
    // 82, and 81 / 7 + 1 = 12. The ISO number follows Monday-based weeks and can differ around New
    // Year: 1 January 2023 is week 1 here but ISO week 52.
    const int week = (date.dayOfYear() - 1) / 7 + 1;
    return QStringLiteral("The week of the year is %1, and the isoWeek of the year is %2.").arg(week).arg(date.weekNumber());
}

void TimeServer::setupCapabilities(mcp::McpServer& server)
{
    using Method = QString (TimeServer::*)(const Json&) const;
    // Binds one tool to one member function, so the methods may simply return text or throw.
    auto add = [&](const char* name, const char* description, Json schema, Method method) {
        mcp::McpServerTool tool;
        tool.name = QLatin1String(name);
        tool.description = QLatin1String(description);
        tool.inputSchema = std::move(schema);
        // Copies this and the method pointer rather than the locals around it, because the handler
        // is called after this function has returned. The server object itself has to outlive the
        // tool.
        tool.handler = [this, method](Json arguments) -> QCoro::Task<mcp::McpCallToolResult> {
            mcp::McpCallToolResult result;
            try {
                result.content.push_back(mcp::McpContent::text((this->*method)(arguments)));
                result.isError = false;
            } catch (...) {
                // Catches everything, so exceptions not derived from std::exception also become an
                // error result. Clearing keeps the error text the only item.
                result.content.clear();
                result.content.push_back(mcp::McpContent::text(QStringLiteral("Error: %1").arg(mcp::errorText(std::current_exception()))));
                result.isError = true;
            }
            co_return result;
        };
        server.registerTool(std::move(tool));
    };

    Json format = schemaProperty("string", "The format of the time, default is empty string");
    format["enum"] = Json::array();
    for (const char* value : kFormats)
        format["enum"].push_back(value);
    format["default"] = "YYYY-MM-DD HH:mm:ss";
    Json currentProperties = Json::object();
    currentProperties["format"] = format;
    currentProperties["timezone"] = schemaProperty("string", "The timezone of the time, IANA timezone name, e.g. Asia/Shanghai");

    Json convertProperties = Json::object();
    convertProperties["sourceTimezone"] = schemaProperty("string", "The source timezone. IANA timezone name, e.g. Asia/Shanghai");
    convertProperties["targetTimezone"] = schemaProperty("string", "The target timezone. IANA timezone name, e.g. Europe/London");
    convertProperties["time"] = schemaProperty("string", "Date and time in 24-hour format. e.g. 2025-03-23 12:30:00");

    // The names in braces have to match those the method reads through requiredText. Tools added
    // without such a list read their argument through optionalText and fall back to the current
    // moment.
    add("current_time", "Get the current date and time.", objectSchema(currentProperties, {"format"}), &TimeServer::currentTime);
    add("relative_time", "Get the relative time from now.",
        objectSchema(Json::object({{"time", schemaProperty("string", "The time to get the relative time from now. Format: YYYY-MM-DD HH:mm:ss")}}),
                     {"time"}),
        &TimeServer::relativeTime);
    add("days_in_month",
        "Get the number of days in a month. If no date is provided, get the number of days in the current month.",
        objectSchema(Json::object({{"date", schemaProperty("string", "The date to get the days in month. Format: YYYY-MM-DD")}})),
        &TimeServer::daysInMonth);
    add("get_timestamp", "Get the timestamp for the time.",
        objectSchema(Json::object({{"time", schemaProperty("string", "The time to get the timestamp. Format: YYYY-MM-DD HH:mm:ss.SSS")}})),
        &TimeServer::timestamp);
    add("convert_time", "Convert time between timezones.",
        objectSchema(convertProperties, {"sourceTimezone", "targetTimezone", "time"}), &TimeServer::convertTime);
    add("get_week_year", "Get the week and isoWeek of the year.",
        objectSchema(Json::object({{"date", schemaProperty("string", "The date to get the week and isoWeek of the year. e.g. 2025-03-23")}})),
        &TimeServer::weekYear);
}

QCoro::Task<> startTimeServer(mcp::IsolateStartupArgs args)
{
    // The source is built once per server, so its zone stays fixed for that server's life. The raw
    // pointer is not deleted here; args.owner is passed as its parent.
    auto* server = new TimeServer(TimeSource::system(), args.owner);
    co_await server->start(args.replyPort);
}

}  // namespace zarn

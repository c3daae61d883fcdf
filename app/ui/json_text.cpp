#include "json_text.h"

namespace zarn::json_text {

ParseResult parse(const QString& text)
{
    ParseResult result;
    try {
        result.value = Json::parse(text.toStdString());
    } catch (const Json::parse_error& e) {
        // Drop the library's "[json.exception.parse_error.101] " tag: the rest is the readable part.
        QString message = QString::fromStdString(e.what());
        if (message.startsWith(QLatin1Char('['))) {
            const qsizetype close = message.indexOf(QLatin1String("] "));
            if (close > 0)
                message = message.mid(close + 2);
        }
        result.error = message;
    }
    return result;
}

QString encode(const Json& value, int indent)
{
    // Strings taken from the editor are valid UTF-8; replacing guards against anything else.
    return QString::fromStdString(value.dump(indent < 0 ? -1 : indent, ' ', false, Json::error_handler_t::replace));
}

}  // namespace zarn::json_text

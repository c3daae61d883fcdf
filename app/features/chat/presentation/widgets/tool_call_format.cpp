/*
 * Turns a tool call's state into one status and its JSON arguments into display text, falling back
 * to a hand-built form when the JSON encoder refuses them.
 */
#include "tool_call_format.h"

#include <QStringList>

namespace zarn {

ToolCallFormat::Status ToolCallFormat::status(bool isExecuting, const std::optional<QString>& error,
                                              const std::optional<QString>& result)
{
    if (isExecuting) {
        return Status::Executing;
    }
    // Tests presence, not text: an empty error still counts, and an error wins over a result that
    // is also there.
    if (error) {
        return Status::Error;
    }
    if (result) {
        return Status::Done;  // an empty result text counts as a result
    }
    return Status::Pending;
}

QString ToolCallFormat::prettyArguments(const Json& arguments)
{
    try {
        // dump() throws on a string that is not valid UTF-8, at whatever depth it sits.
        return QString::fromStdString(arguments.dump(2));
    } catch (const Json::exception&) {
        return plainText(arguments);
    }
}

// Calls itself for nested objects and arrays, so [1, {"a": null}] becomes [1, {a: null}].
QString ToolCallFormat::plainText(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::object: {
        QStringList parts;
        for (const auto& [key, item] : value.items()) {
            parts.append(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())) + QStringLiteral(": ")
                         + plainText(item));
        }
        return u'{' + parts.join(QStringLiteral(", ")) + u'}';
    }
    case Json::value_t::array: {
        QStringList parts;
        for (const Json& item : value) {
            parts.append(plainText(item));
        }
        return u'[' + parts.join(QStringLiteral(", ")) + u']';
    }
    case Json::value_t::string: {
        const auto& text = value.get_ref<const std::string&>();
        // Replaces invalid bytes instead of throwing, which is why this form works where dump()
        // failed.
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }
    case Json::value_t::null:
        return QStringLiteral("null");
    default:
        // Numbers and booleans come here; they hold no text that could fail to encode.
        return QString::fromStdString(value.dump());
    }
}

}  // namespace zarn

/*
 * Checks the headers of a tool call and copies them to a request one by one. The first bad header
 * throws, which leaves the request with those set before it.
 */
#include "features/mcp_servers/common/request_headers.h"

#include <QNetworkRequest>
#include <algorithm>
#include <stdexcept>
#include <string_view>

namespace zarn {

namespace {

// RFC 9110's token characters.
bool isTokenCharacter(char c)
{
    // Fixed ASCII ranges do not depend on the locale as isalnum() does, and bytes from 0x80 up are
    // refused.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

[[noreturn]] void refuse(const std::string& name, const char* why)
{
    throw std::invalid_argument(QStringLiteral("The header \"%1\" is not allowed: %2")
                                    .arg(QString::fromUtf8(name.data(), qsizetype(name.size())), QLatin1String(why))
                                    .toStdString());
}

}  // namespace

void applyRequestHeaders(QNetworkRequest& request, const Json& headers)
{
    // The null of a call without headers ends here and adds nothing.
    if (!headers.is_object())
        return;
    for (const auto& [name, value] : headers.items()) {
        if (!value.is_string())
            throw std::invalid_argument(QStringLiteral("The header \"%1\" must be text").arg(fromStd(name)).toStdString());
        // The empty name needs its own test, as all_of() is true for an empty range.
        if (name.empty() || !std::all_of(name.begin(), name.end(), isTokenCharacter))
            refuse(name, "its name holds characters a header name cannot have");
        if (QByteArray::fromStdString(name).compare("host", Qt::CaseInsensitive) == 0)
            refuse(name, "the URL names the host");
        const std::string& text = value.get_ref<const std::string&>();
        for (const char c : text) {
            // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and count as below
            // 0x20.
            const auto byte = static_cast<unsigned char>(c);
            if ((byte < 0x20 && byte != '\t') || byte == 0x7f)
                refuse(name, "its value holds a line break or another control character");
        }
        request.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(text));
    }
}

}  // namespace zarn

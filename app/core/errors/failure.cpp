/*
 * Gives failures their printable forms, with the bracketed layout kept in one function that the
 * exceptions call too.
 */
#include "failure.h"

namespace zarn {

QString bracketedText(const QString& message, const std::optional<QString>& code, const std::optional<int>& statusCode)
{
    // The status wins over the code: "Down" with code "E1" and status 503 gives "[503] Down".
    if (statusCode)
        return QStringLiteral("[%1] %2").arg(*statusCode).arg(message);
    // Both texts go into one arg() call, so a "%2" inside the code is not taken for a placeholder.
    if (code)
        return QStringLiteral("[%1] %2").arg(*code, message);
    return message;
}

QString Failure::typeName() const
{
    switch (m_kind) {
    case Kind::Server: return QStringLiteral("ServerFailure");
    case Kind::Network: return QStringLiteral("NetworkFailure");
    case Kind::Cache: return QStringLiteral("CacheFailure");
    case Kind::Mcp: return QStringLiteral("McpFailure");
    case Kind::AI: return QStringLiteral("AIFailure");
    case Kind::Addon: return QStringLiteral("AddonFailure");
    case Kind::Unknown: return QStringLiteral("UnknownFailure");
    }
    return QStringLiteral("Failure");
}

QString Failure::toString() const
{
    return bracketedText(m_message, m_code, m_kind == Kind::Server ? m_statusCode : std::nullopt);
}

}  // namespace zarn

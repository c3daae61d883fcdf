#pragma once

#include <QString>
#include <optional>

namespace zarn {

// A failure is a value handed from repositories to state holders. The concrete kind, the message and
// the code make its identity; a server failure's HTTP status is carried along but takes no part in it.
class Failure {
public:
    enum class Kind { Server, Network, Cache, Mcp, AI, Addon, Unknown };

    Kind kind() const { return m_kind; }
    const QString& message() const { return m_message; }
    const std::optional<QString>& code() const { return m_code; }
    // Only server failures carry one.
    const std::optional<int>& statusCode() const { return m_statusCode; }

    QString typeName() const;
    QString toString() const;

    bool operator==(const Failure& other) const
    {
        return m_kind == other.m_kind && m_message == other.m_message && m_code == other.m_code;
    }

protected:
    Failure(Kind kind, QString message, std::optional<QString> code, std::optional<int> statusCode = {})
        : m_kind(kind), m_message(std::move(message)), m_code(std::move(code)), m_statusCode(statusCode)
    {
    }

private:
    Kind m_kind;
    QString m_message;
    std::optional<QString> m_code;
    std::optional<int> m_statusCode;
};

struct ServerFailure : Failure {
    explicit ServerFailure(QString message, std::optional<QString> code = {}, std::optional<int> statusCode = {})
        : Failure(Kind::Server, std::move(message), std::move(code), statusCode)
    {
    }
};

#define ZARN_DECLARE_FAILURE(Name, KindValue)                                         \
    struct Name : Failure {                                                           \
        explicit Name(QString message, std::optional<QString> code = {})              \
            : Failure(Kind::KindValue, std::move(message), std::move(code))           \
        {                                                                             \
        }                                                                             \
    };

ZARN_DECLARE_FAILURE(NetworkFailure, Network)
ZARN_DECLARE_FAILURE(CacheFailure, Cache)
ZARN_DECLARE_FAILURE(McpFailure, Mcp)
ZARN_DECLARE_FAILURE(AIFailure, AI)
ZARN_DECLARE_FAILURE(AddonFailure, Addon)
ZARN_DECLARE_FAILURE(UnknownFailure, Unknown)

#undef ZARN_DECLARE_FAILURE

// The text form shared by failures and exceptions: the status code (when there is one) or the code
// in brackets before the message.
QString bracketedText(const QString& message, const std::optional<QString>& code, const std::optional<int>& statusCode);

}  // namespace zarn

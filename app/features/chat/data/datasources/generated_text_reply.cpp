/*
 * Turns a parsed one-shot generation reply into plain text, and names HTTP error kinds for the
 * logs. The reply is unwrapped one level at a time, and each level's shape is checked before the
 * next is read, so an odd reply ends in a `fail` call or an empty result. The caller's words only
 * shape the log lines; the `fail` messages are fixed here.
 */
#include "generated_text_reply.h"

#include "core/logging/logger_service.h"

namespace zarn {

namespace {

QString dump(const Json& value) { return QString::fromStdString(value.dump()); }

}  // namespace

QString readGeneratedText(const Json& reply, qint64 elapsedMs, LoggerService& logger, const GeneratedTextWords& words,
                          const std::function<void(const QString&)>& fail)
{
    // The object check comes first because value() throws on any other JSON type; a missing key
    // gives null, which the next test turns away.
    const Json candidates = reply.is_object() ? reply.value("candidates", Json()) : Json();
    if (!candidates.is_array() || candidates.empty()) {
        fail(QStringLiteral("No candidates in response"));
        // Reached only if `fail` returns; it keeps candidates[0] from being read on a null or
        // empty array.
        return {};
    }
    const Json& candidate = candidates[0];
    if (!candidate.is_object() || !candidate.contains("content") || candidate["content"].is_null()) {
        logger.error(words.logPrefix + QStringLiteral("No content in candidate. Candidate: ") + dump(candidate));
        fail(QStringLiteral("No content in candidate"));
        return {};
    }
    const Json& content = candidate["content"];
    const Json parts = content.is_object() ? content.value("parts", Json()) : Json();
    if (parts.is_array() && !parts.empty()) {
        const Json& part = parts[0];
        const Json text = part.is_object() ? part.value("text", Json()) : Json();
        if (text.is_string() && !text.get<std::string>().empty()) {
            const QString generated = QString::fromStdString(text.get<std::string>());
            // The count is taken before trimming, in UTF-16 units: " Hi \n" is logged as 5 chars
            // and returned as "Hi". Text of spaces alone also passes, and comes back empty.
            logger.info(words.logPrefix + QStringLiteral("✅ %1 (%2 chars, %3ms)").arg(words.generated).arg(generated.size()).arg(elapsedMs));
            return generated.trimmed();
        }
        logger.info(words.logPrefix + QStringLiteral("No summary text in part. Part: ") + dump(part) + QStringLiteral(" - ")
                    + words.emptyOutcome);
        return {};
    }
    const Json finishReason = candidate.value("finishReason", Json());
    // A string reason is logged without JSON quotes; a missing one shows as "null".
    logger.warning(words.logPrefix + QStringLiteral("No parts in content. FinishReason: ")
                   + (finishReason.is_string() ? QString::fromStdString(finishReason.get<std::string>()) : dump(finishReason))
                   + QStringLiteral(", Content: ") + dump(content));
    if (finishReason == "MAX_TOKENS")
        logger.warning(words.logPrefix + QStringLiteral("Model hit token limit during %1 - %2").arg(words.generation, words.emptyOutcome));
    else
        logger.warning(words.logPrefix + QStringLiteral("Unexpected response structure - ") + words.emptyOutcome);
    return {};
}

QString httpErrorKindName(HttpClientException::Kind kind)
{
    switch (kind) {
    case HttpClientException::Kind::ConnectionTimeout: return QStringLiteral("connectionTimeout");
    case HttpClientException::Kind::SendTimeout: return QStringLiteral("sendTimeout");
    case HttpClientException::Kind::ReceiveTimeout: return QStringLiteral("receiveTimeout");
    case HttpClientException::Kind::BadCertificate: return QStringLiteral("badCertificate");
    case HttpClientException::Kind::BadResponse: return QStringLiteral("badResponse");
    case HttpClientException::Kind::Cancel: return QStringLiteral("cancel");
    case HttpClientException::Kind::ConnectionError: return QStringLiteral("connectionError");
    // Without a default label the compiler can warn when a new kind is not handled; such a value
    // would still get "unknown".
    case HttpClientException::Kind::Unknown: break;
    }
    return QStringLiteral("unknown");
}

}  // namespace zarn

#include "summary_data_source.h"

#include "core/logging/logger_service.h"

namespace zarn {

namespace {

QString dump(const Json& value) { return QString::fromStdString(value.dump()); }

}  // namespace

Json SummaryDataSource::buildRequestBody(const QString& text, const SummarySettingsEntity& settings)
{
    Json textPart = Json::object();
    textPart["text"] = text.toStdString();
    Json turn = Json::object();
    turn["parts"] = Json::array({textPart});

    Json config = Json::object();
    config["temperature"] = SummaryStyleInfo::temperature(settings.style);
    config["maxOutputTokens"] = SummaryLengthInfo::maxOutputTokens(settings.length);

    Json promptPart = Json::object();
    promptPart["text"] = settings.getEffectivePrompt().toStdString();
    Json instruction = Json::object();
    instruction["parts"] = Json::array({promptPart});

    Json body = Json::object();
    body["contents"] = Json::array({turn});
    body["generationConfig"] = std::move(config);
    body["systemInstruction"] = std::move(instruction);
    return body;
}

QString SummaryDataSource::readReply(const Json& reply, qint64 elapsedMs, LoggerService& logger)
{
    const Json candidates = reply.is_object() ? reply.value("candidates", Json()) : Json();
    if (!candidates.is_array() || candidates.empty())
        throw SummaryException(QStringLiteral("No candidates in response"));
    const Json& candidate = candidates[0];
    if (!candidate.is_object() || !candidate.contains("content") || candidate["content"].is_null()) {
        logger.error(QStringLiteral("SUMMARY DATASOURCE: No content in candidate. Candidate: ") + dump(candidate));
        throw SummaryException(QStringLiteral("No content in candidate"));
    }
    const Json& content = candidate["content"];
    const Json parts = content.is_object() ? content.value("parts", Json()) : Json();
    if (parts.is_array() && !parts.empty()) {
        const Json& part = parts[0];
        const Json text = part.is_object() ? part.value("text", Json()) : Json();
        if (text.is_string() && !text.get<std::string>().empty()) {
            const QString summary = QString::fromStdString(text.get<std::string>());
            logger.info(QStringLiteral("SUMMARY DATASOURCE: ✅ Generated summary (%1 chars, %2ms)").arg(summary.size()).arg(elapsedMs));
            return summary.trimmed();
        }
        logger.info(QStringLiteral("SUMMARY DATASOURCE: No summary text in part. Part: ") + dump(part)
                    + QStringLiteral(" - skipping summary"));
        return {};
    }
    const Json finishReason = candidate.value("finishReason", Json());
    logger.warning(QStringLiteral("SUMMARY DATASOURCE: No parts in content. FinishReason: ")
                   + (finishReason.is_string() ? QString::fromStdString(finishReason.get<std::string>()) : dump(finishReason))
                   + QStringLiteral(", Content: ") + dump(content));
    if (finishReason == "MAX_TOKENS")
        logger.warning(QStringLiteral("SUMMARY DATASOURCE: Model hit token limit during summary generation - skipping summary"));
    else
        logger.warning(QStringLiteral("SUMMARY DATASOURCE: Unexpected response structure - skipping summary"));
    return {};
}

std::optional<QString> SummaryDataSource::messageForStatus(int status)
{
    switch (status) {
    case 429:
        return QStringLiteral("Rate limit exceeded. Please wait a moment and try again.");
    case 400:
        return QStringLiteral("Invalid request. Please try with a shorter message.");
    case 401:
    case 403:
        return QStringLiteral("API authentication failed. Please check your Gemini API key.");
    default:
        return std::nullopt;
    }
}

}  // namespace zarn

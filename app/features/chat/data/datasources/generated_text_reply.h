#pragma once

#include "core/errors/exceptions.h"
#include "core/json.h"

#include <QString>
#include <functional>

namespace zarn {

class LoggerService;

// How a data source names itself when it reads a one-shot text generation (summaries, Smart Read).
struct GeneratedTextWords {
    QString logPrefix;       // "SUMMARY DATASOURCE: "
    QString generated;       // "Generated summary"
    QString generation;      // "summary generation"
    QString emptyOutcome;    // "skipping summary"
};

// The first candidate's first text part, trimmed; empty (logged) when the model gave no text, e.g.
// at its token limit. A reply without candidates or content calls `fail` with the reason, which
// must throw the data source's own exception.
QString readGeneratedText(const Json& reply, qint64 elapsedMs, LoggerService& logger, const GeneratedTextWords& words,
                          const std::function<void(const QString&)>& fail);

// The HTTP client's error kind as the data sources log it ("receiveTimeout", ...).
QString httpErrorKindName(HttpClientException::Kind kind);

}  // namespace zarn

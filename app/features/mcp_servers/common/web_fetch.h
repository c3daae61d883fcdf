#pragma once

#include "core/json.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

namespace zarn {

struct FetchedPage {
    int status = 0;
    QByteArray body;
    // The body was longer than a tool call keeps: the download stopped there (after a whole character).
    bool cut = false;
};

// The GET of a fetch tool: an http or https address, the call's headers (applyRequestHeaders), the
// body kept up to kToolOutputLimitBytes. Throws std::invalid_argument for another address and
// std::runtime_error when no HTTP answer came (its text says why).
QCoro::Task<FetchedPage> fetchWebPage(QString address, Json headers, int transferTimeoutMs);

}  // namespace zarn

#pragma once

#include "core/json.h"

class QNetworkRequest;

namespace zarn {

// Puts the headers a tool call asked for (an object of texts) on a request. Refuses, with
// std::invalid_argument naming the header, anything that would change the request beyond its own
// header: a name that is not an HTTP token, a value holding a line break or another control
// character (a second header or a second request smuggled in), and "Host" (the URL names the host).
void applyRequestHeaders(QNetworkRequest& request, const Json& headers);

}  // namespace zarn

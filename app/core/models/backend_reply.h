#pragma once

#include "../errors/exceptions.h"
#include "../json.h"
#include "../network/http_types.h"

#include <QString>

// How the backend's clients unwrap a reply before a record reader sees it.
namespace zarn::backend_reply {

// The decoded body; a reply without one (empty, or JSON null) fails with AppException.
const Json& requireBody(const HttpResponse& response);

// A single record: the body's "data" when that is a JSON object, else the body itself.
const Json& singleRecord(const Json& body);

// A single record, loose form: when the body has "data", that value whatever it is (it must be a JSON
// object, else the call fails); else the body.
const Json& looseRecord(const Json& body);

// One path segment of an identifier: percent-encoded so that "/", "?", "#" or "%" inside it cannot
// change the path. An empty identifier, "." and ".." would address another resource: AppException.
QString segment(const QString& id);

// Whether a client error is the backend's "not found" (a response with status 404).
bool isNotFound(const HttpClientException& error);

// What a failure caught from a client says, for a failure value: the mapped exception's text for a
// client error, the text form of anything else.
QString errorText(std::exception_ptr error);

}  // namespace zarn::backend_reply

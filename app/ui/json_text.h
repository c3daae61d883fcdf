#pragma once

// Parsing and re-laying out one JSON document as the editor shows it. Any JSON value is a document
// (a bare number or string too), and object members keep their order.

#include "core/json.h"

#include <QString>

#include <optional>

namespace zarn::json_text {

struct ParseResult {
    std::optional<Json> value;
    // The parser's description of what is wrong; empty when `value` holds the document.
    QString error;
};

// Parses the whole text; trailing non-space text is an error.
ParseResult parse(const QString& text);

// `indent` spaces per level, each member and element on its own line; a negative indent gives the
// compact form without any white space.
QString encode(const Json& value, int indent);

}  // namespace zarn::json_text

#pragma once

#include "platform/process_runner.h"

#include <QString>
#include <stdexcept>

namespace zarn {

// A failure that a machine manager raises itself. Its text is "Exception: " and the message, the form
// the local assistant server's error results carry.
class ManagerFailure : public std::runtime_error {
public:
    explicit ManagerFailure(const QString& message);
};

// How the managers ask Windows PowerShell for something.
struct PowerShell {
    // "powershell -NoProfile -NonInteractive -Command <script>", started directly (no interpreter).
    static ProcessRequest request(const QString& script);
    // A single-quoted PowerShell literal of `text`: whatever it holds stays data. Every character
    // PowerShell takes for a single quote (the apostrophe and U+2018 to U+201B) is doubled, so nothing
    // can end the literal, expand a variable or run a subexpression.
    static QString quoted(const QString& text);
};

}  // namespace zarn

#pragma once

#include "exceptions.h"

namespace zarn {

// A failure a service raises as a plain error rather than as one of the typed kinds. Screens show it
// as "Exception: " followed by its message.
class PlainException : public AppException {
public:
    explicit PlainException(QString message) : AppException(std::move(message)) { refreshWhat(); }
    QString toString() const override { return QStringLiteral("Exception: ") + message(); }
};

}  // namespace zarn

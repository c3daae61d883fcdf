#pragma once

#include "../errors/exceptions.h"

namespace zarn {

// A JSON document does not have the shape a record reader expects.
class JsonFormatException : public AppException {
public:
    using AppException::AppException;
};

}  // namespace zarn

#pragma once

#include "failure.h"

#include <exception>

namespace zarn {

// Maps any caught object to the failure that a repository hands on.
class ErrorHandler {
public:
    static Failure handleException(std::exception_ptr error);

    template <typename E>
    static Failure handle(const E& error)
    {
        return handleException(std::make_exception_ptr(error));
    }
};

}  // namespace zarn

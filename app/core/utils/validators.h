#pragma once

#include <QString>
#include <optional>

namespace zarn {

// Checks of form fields; each gives the error text to show, or none when the value is valid.
class Validators {
public:
    // "API key is required" when missing or empty; "Please enter a valid API key" when shorter than
    // 20 characters.
    static std::optional<QString> validateApiKey(const std::optional<QString>& value);
};

}  // namespace zarn

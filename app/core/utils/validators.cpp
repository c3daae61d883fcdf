/*
 * Checks for absence before length, so the size is read from a present value; 19 characters fail,
 * 20 pass.
 */
#include "validators.h"

namespace zarn {

std::optional<QString> Validators::validateApiKey(const std::optional<QString>& value)
{
    if (!value || value->isEmpty())
        return QStringLiteral("API key is required");
    if (value->size() < 20)
        return QStringLiteral("Please enter a valid API key");
    return std::nullopt;
}

}  // namespace zarn

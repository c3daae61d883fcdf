#pragma once

#include <QCoroTask>

namespace zarn {

class SecureStorageService;

// The start-up steps after the MCP services exist: read the model key ("gemini_api_key") and then the
// backend key ("zarn_api_key"); with both present and non-empty, prepare the shipped MCP servers and
// connect the active ones; otherwise log the two lines of the skip branch and leave it to onboarding.
// A failing key read is not caught: start-up ends with it.
QCoro::Task<> autoStartMcpServers(SecureStorageService& secureStorage);

// Whether both keys are there, as the check above decides.
bool bothApiKeysPresent(const std::optional<QString>& geminiKey, const std::optional<QString>& zarnKey);

}  // namespace zarn

#include "mcp_auto_start.h"

#include "../logging/logger_service.h"
#include "../services/secure_storage_service.h"

namespace zarn {

namespace {

// The guarded block of the auto-start: the shipped-servers service prepares its servers (reporting
// whether Node.js was found) and the MCP registry service reconnects the active servers, each
// failure logged and start-up going on. Those services are not part of this build yet, so the block
// only says that it had nothing to start.
QCoro::Task<> startBundledMcpServers()
{
    LoggerService::instance().debug(QStringLiteral("MCP auto-start: no shipped MCP servers in this build"));
    co_return;
}

}  // namespace

bool bothApiKeysPresent(const std::optional<QString>& geminiKey, const std::optional<QString>& zarnKey)
{
    return geminiKey && !geminiKey->isEmpty() && zarnKey && !zarnKey->isEmpty();
}

QCoro::Task<> autoStartMcpServers(SecureStorageService& secureStorage)
{
    const std::optional<QString> geminiKey = co_await secureStorage.getGeminiApiKey();
    const std::optional<QString> zarnKey = co_await secureStorage.getZarnApiKey();
    if (bothApiKeysPresent(geminiKey, zarnKey)) {
        co_await startBundledMcpServers();
        co_return;
    }
    auto& logger = LoggerService::instance();
    logger.info(QStringLiteral("⚠ API keys not configured - skipping MCP auto-initialization"));
    logger.info(QStringLiteral("MCP servers will be initialized after onboarding"));
}

}  // namespace zarn

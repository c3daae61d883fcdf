/*
 * Starts the shipped MCP servers during start-up when both API keys are stored.
 * autoStartMcpServers() awaits the keys, tests them with bothApiKeysPresent() and then either runs
 * startBundledMcpServers() or logs that the work is skipped. readApiKeysCheckingNode() is a key
 * read that can also get the Node.js check done ahead of time. The work itself goes through the
 * functions in McpAutoStartSteps, which from() binds to the services.
 */
#include "mcp_auto_start.h"

#include "../errors/exceptions.h"
#include "../logging/logger_service.h"
#include "../services/bundled_mcp_service.h"
#include "../services/mcp_registry_service.h"
#include "../services/secure_storage_service.h"
#include "core/services/service_locator.h"

namespace zarn {

namespace {

// Takes steps by value, so the functions stay alive while the coroutine is suspended. A throw from
// the preparation or the Node.js questions is logged and skips the reload; a plain "no Node.js" is
// not a failure, and the reload goes on.
QCoro::Task<> startBundledMcpServers(McpAutoStartSteps steps)
{
    auto& logger = serviceLocator().get<LoggerService>();
    std::exception_ptr failure;
    try {
        co_await steps.initializeBundledServer();
        const bool node = co_await steps.isNodeAvailable();
        if (node) {
            const std::optional<QString> version = co_await steps.getNodeVersion();
            logger.info(QStringLiteral("✓ Node.js detected: ") + version.value_or(QString()));
        } else {
            logger.info(QStringLiteral("ℹ Node.js not found or Web platform - using remote fallback"));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        logger.warning(QStringLiteral("Could not initialize bundled MCP server: ") + exceptionText(failure));
        co_return;
    }
    try {
        co_await steps.reloadActiveServers();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        const QString text = exceptionText(failure);
        logger.warning(QStringLiteral("Failed to auto-connect bundled MCP servers: ") + text, text);
    }
}

}  // namespace

// The first three functions hold a reference to bundled, which must outlive the returned steps.
// The registry function is moved into the fourth.
McpAutoStartSteps McpAutoStartSteps::from(BundledMcpService& bundled, std::function<McpRegistryService&()> registry)
{
    McpAutoStartSteps steps;
    steps.initializeBundledServer = [&bundled] { return bundled.initializeBundledServer(); };
    steps.isNodeAvailable = [&bundled] { return bundled.isNodeAvailable(); };
    steps.getNodeVersion = [&bundled] { return bundled.getNodeVersion(); };
    steps.reloadActiveServers = [registry = std::move(registry)] { return registry().reloadActiveServersConnectingInBackground(); };
    return steps;
}

// An empty text counts as missing, so "" with "k" gives false. Nothing is trimmed: a key of one
// space counts as present.
bool bothApiKeysPresent(const std::optional<QString>& geminiKey, const std::optional<QString>& zarnKey)
{
    return geminiKey && !geminiKey->isEmpty() && zarnKey && !zarnKey->isEmpty();
}

QCoro::Task<StoredApiKeys> readApiKeys(SecureStorageService& secureStorage)
{
    StoredApiKeys keys;
    // The reads run one after the other, so a throw from the first means the second is not begun.
    keys.gemini = co_await secureStorage.getGeminiApiKey();
    keys.zarn = co_await secureStorage.getZarnApiKey();
    co_return keys;
}

QCoro::Task<StoredApiKeys> readApiKeysCheckingNode(SecureStorageService& secureStorage,
                                                   std::function<QCoro::Task<bool>()> isNodeAvailable, NodeCheck when)
{
    // The first key read is on its way before the process starts.
    QCoro::Task<StoredApiKeys> reading = readApiKeys(secureStorage);
    // Stays empty until a check has been started, and also when isNodeAvailable throws before it
    // returns a task.
    std::optional<QCoro::Task<bool>> node;
    const auto startCheck = [&node, &isNodeAvailable] {
        try {
            node.emplace(isNodeAvailable());
        } catch (...) {
            // The auto-start asks again at its place, and reports a failure there.
        }
    };
    if (when == NodeCheck::BesideTheKeyReads)
        startCheck();
    StoredApiKeys keys = co_await std::move(reading);
    if (!bothApiKeysPresent(keys.gemini, keys.zarn))
        co_return keys;
    // Empty here in two cases: the check was left for after the keys, or starting it beside the
    // reads threw, and then it gets a second try.
    if (!node)
        startCheck();
    if (node) {
        try {
            // The answer is dropped; awaiting serves to have the check finished before the keys
            // are handed on.
            co_await std::move(*node);
        } catch (...) {
            // As above: reported at the auto-start's place.
        }
    }
    co_return keys;
}

QCoro::Task<> autoStartMcpServers(QCoro::Task<StoredApiKeys> keysRead, McpAutoStartSteps steps)
{
    // Outside any try block, so a failed key read passes to the caller and neither branch below
    // runs.
    const StoredApiKeys keys = co_await std::move(keysRead);
    if (bothApiKeysPresent(keys.gemini, keys.zarn)) {
        co_await startBundledMcpServers(std::move(steps));
        co_return;
    }
    auto& logger = serviceLocator().get<LoggerService>();
    logger.info(QStringLiteral("⚠ API keys not configured - skipping MCP auto-initialization"));
    logger.info(QStringLiteral("MCP servers will be initialized after onboarding"));
}

QCoro::Task<> autoStartMcpServers(SecureStorageService& secureStorage, McpAutoStartSteps steps)
{
    co_await autoStartMcpServers(readApiKeys(secureStorage), std::move(steps));
}

}  // namespace zarn

#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>

namespace zarn {

class SecureStorageService;
class BundledMcpService;
class McpRegistryService;

// What the auto-start asks of the shipped-servers service and the registry service (tests replace
// each step).
struct McpAutoStartSteps {
    std::function<QCoro::Task<>()> initializeBundledServer;
    std::function<QCoro::Task<bool>()> isNodeAvailable;
    std::function<QCoro::Task<std::optional<QString>>()> getNodeVersion;
    // Loads the registry's configuration; the connections may still be under way when it resolves.
    std::function<QCoro::Task<>()> reloadActiveServers;

    // The registry service is looked up (and so built) only when the reload runs.
    static McpAutoStartSteps from(BundledMcpService& bundled, std::function<McpRegistryService&()> registry);
};

// The two keys the auto-start looks at.
struct StoredApiKeys {
    std::optional<QString> gemini;
    std::optional<QString> zarn;
};

// Reads the model key ("gemini_api_key") and then the backend key ("zarn_api_key").
QCoro::Task<StoredApiKeys> readApiKeys(SecureStorageService& secureStorage);

// When readApiKeysCheckingNode starts the Node.js check.
enum class NodeCheck {
    // Once both keys are known to be there: a start without them runs no process.
    AfterBothKeys,
    // At once, beside the key reads: for a start that expects both keys (the shipped servers were
    // prepared before), whose auto-start then finds the answer ready.
    BesideTheKeyReads,
};

// The same; with both keys present it also awaits `isNodeAvailable` before answering, so that the
// Node.js check the auto-start begins with (its answer kept by the shipped-servers service) runs
// beside the start-up steps before the auto-start instead of at its place. A check started beside
// the reads is not awaited when a key is missing: it ends on its own. A failing check is left to the
// auto-start's own, which reports it.
QCoro::Task<StoredApiKeys> readApiKeysCheckingNode(SecureStorageService& secureStorage,
                                                   std::function<QCoro::Task<bool>()> isNodeAvailable, NodeCheck when);

// The start-up steps after the MCP services exist: await the keys' read; with both present and
// non-empty, prepare the shipped MCP servers, report Node.js and reload the active servers (each
// failure logged, start-up going on; the connections finish in the background so the window does not
// wait for them); otherwise log the two lines of the skip branch and leave it to onboarding. A failing
// key read is not caught: start-up ends with it. Start-up begins the read as soon as the secure store
// is up, beside the onboarding gate's reads of the same keys, which the secure store then answers
// with one keyring request each.
QCoro::Task<> autoStartMcpServers(QCoro::Task<StoredApiKeys> keys, McpAutoStartSteps steps);
// The same, reading the keys now.
QCoro::Task<> autoStartMcpServers(SecureStorageService& secureStorage, McpAutoStartSteps steps);

// Whether both keys are there, as the check above decides.
bool bothApiKeysPresent(const std::optional<QString>& geminiKey, const std::optional<QString>& zarnKey);

}  // namespace zarn

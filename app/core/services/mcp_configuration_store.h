#pragma once

#include "../models/mcp_configuration.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace zarn {

class StorageService;
class SecureStorageService;
class SettingsService;

// Whether the URL's host is the configured ZARN MCP host (the only host that gets the backend key).
bool isZarnMcpHost(const SettingsService& settings, const std::optional<QString>& url);

// The current MCP configuration, its stored text and the values of its inputs. Literal "X-API-KEY"
// header values move to the secure store on every apply, so no key is ever kept in the stored text.
// Publishes nothing: the connection service announces what changed.
class McpConfigurationStore {
public:
    static constexpr const char* kConfigurationKey = "mcp_configuration";
    static constexpr const char* kZarnApiKeyInput = "zarn_api_key";

    McpConfigurationStore(StorageService& storage, SecureStorageService& secureStorage, SettingsService& settings);

    // Loads the stored configuration. Returns whether one was applied; a stored text that no longer
    // parses is logged, kept in the store and leaves the lists empty.
    QCoro::Task<bool> init();
    // Parses and applies a document; fails with McpConfigurationException and then changes nothing.
    QCoro::Task<> load(QString text);
    // Applies the server list with the current inputs.
    QCoro::Task<> replaceServers(std::vector<McpServerConfig> servers);
    QCoro::Task<> clear(bool deleteInputValues);
    QCoro::Task<> updateInputValue(QString inputId, QString value);

    const std::optional<McpConfiguration>& configuration() const { return m_configuration; }
    const std::optional<QString>& configurationJson() const { return m_configurationJson; }
    const std::vector<McpServerConfig>& servers() const { return m_servers; }
    const std::vector<McpInputConfig>& inputs() const { return m_inputs; }
    const InputValues& inputValues() const { return m_inputValues; }

    const McpServerConfig* findServer(const QString& id) const;
    // Inputs the entry refers to that have no value; fails with McpException for an unknown id.
    QStringList missingInputs(const QString& id) const;

private:
    QCoro::Task<McpConfiguration> moveLiteralKeysToSecureStore(McpConfiguration configuration, bool* moved);
    QCoro::Task<> apply(McpConfiguration configuration, std::optional<QString> text);

    StorageService& m_storage;
    SecureStorageService& m_secureStorage;
    SettingsService& m_settings;

    std::optional<McpConfiguration> m_configuration;
    std::optional<QString> m_configurationJson;
    std::vector<McpServerConfig> m_servers;
    std::vector<McpInputConfig> m_inputs;
    InputValues m_inputValues;
};

}  // namespace zarn

#pragma once

#include "core/services/addon/base_addon_service.h"

namespace zarn {

class MultiMcpService;

// The example MCP add-on: enabling it puts one remote MCP server ("url", optional "api_key" sent as
// X-API-KEY, "timeout") into the MCP configuration, beside the servers already configured.
class CustomHttpMcpAddon : public McpAddonService {
    Q_OBJECT
public:
    static constexpr const char* kServerId = "custom-http-mcp";

    // `mcp`: none means the process-wide connection service.
    explicit CustomHttpMcpAddon(AddonManifest manifest, MultiMcpService* mcp = nullptr, QObject* parent = nullptr);

    // The manifest start-up registers the add-on with.
    static AddonManifest exampleManifest();
    // The configuration entry that enabling puts in place; fails when "url" is missing or empty.
    Json serverEntry() const;

protected:
    QCoro::Task<bool> validateRequirements() override;
    QCoro::Task<> onInstall() override;
    QCoro::Task<> onEnable() override;
    QCoro::Task<> onDisable() override;
    QCoro::Task<> onUninstall() override;

private:
    MultiMcpService* m_mcp;
};

}  // namespace zarn

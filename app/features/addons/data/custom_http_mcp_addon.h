#pragma once

#include "core/services/addon/base_addon_service.h"

namespace zarn {

class MultiMcpService;

// The example MCP add-on: enabling it puts one remote MCP server ("url", optional "api_key" sent as
// X-API-KEY, "timeout") into the MCP configuration, beside the servers already configured, and
// connects it in the background; disabling or uninstalling takes the entry out (which disconnects
// it); a changed configuration of the enabled add-on replaces the entry and reconnects.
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
    QCoro::Task<> onReconfigure() override;

private:
    MultiMcpService& mcp() const;
    QString serverId() const;
    // The configuration with the add-on's entry set to `entry`, or without it when none.
    QCoro::Task<> putEntry(std::optional<Json> entry);
    void connectInBackground();

    MultiMcpService* m_mcp;
};

}  // namespace zarn

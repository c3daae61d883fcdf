/*
 * Maps an id to a freshly built add-on, so two calls with the same id give two separate objects.
 */
#include "built_in_addons.h"

#include "custom_http_mcp_addon.h"
#include "wazuh_addon.h"

namespace zarn {

std::shared_ptr<Addon> makeBuiltInAddon(const QString& id)
{
    if (id == QLatin1String(CustomHttpMcpAddon::kServerId))
        return std::make_shared<CustomHttpMcpAddon>(CustomHttpMcpAddon::exampleManifest());
    if (id == QLatin1String(WazuhAddon::kId))
        return std::make_shared<WazuhAddon>();
    return nullptr;
}

}  // namespace zarn

/*
 * Picks the transport class from the alternative the settings variant holds and hands the caller
 * sole ownership of the result.
 */
#include "transport_settings.h"

#include "sse_transport.h"
#include "stdio_transport.h"
#include "streamable_http_transport.h"

namespace zarn::mcp {

std::unique_ptr<McpTransport> createTransport(const McpTransportSettings& settings)
{
    if (const auto* stdio = std::get_if<StdioTransportSettings>(&settings))
        return std::make_unique<StdioTransport>(*stdio);
    if (const auto* sse = std::get_if<SseTransportSettings>(&settings))
        return std::make_unique<SseTransport>(*sse);
    // The only alternative left, so std::get cannot throw bad_variant_access unless the variant
    // gains another type.
    return std::make_unique<StreamableHttpTransport>(std::get<StreamableHttpTransportSettings>(settings));
}

}  // namespace zarn::mcp

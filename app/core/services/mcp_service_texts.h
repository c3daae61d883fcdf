#pragma once

#include "../errors/exceptions.h"

#include <QString>
#include <optional>

// Texts and errors that the parts of the MCP connection service share.
namespace zarn::mcp_service_texts {

inline QString quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

inline McpException notConnected(const QString& id)
{
    return McpException(QStringLiteral("Server %1 is not connected").arg(quoted(id)));
}

// A protocol error code as the service's exceptions carry it.
inline std::optional<QString> codeText(const std::optional<int>& code)
{
    return code ? std::optional<QString>(QString::number(*code)) : std::nullopt;
}

}  // namespace zarn::mcp_service_texts

#pragma once

#include "core/models/mcp_configuration.h"

#include <QStringList>
#include <vector>

namespace zarn {

// The ids of the servers, in list order, that reference the input (in a header, an environment
// value or an argument) while its stored value is missing or empty. None: nothing needs it now.
QStringList serversMissingInput(const QString& inputId, const std::vector<McpServerConfig>& servers,
                                const InputValues& values);

}  // namespace zarn

/*
 * Looks at the stored value first, so a filled input ends the search at once; otherwise it gathers
 * the servers whose references contain the input id.
 */
#include "input_requirements.h"

namespace zarn {

QStringList serversMissingInput(const QString& inputId, const std::vector<McpServerConfig>& servers,
                                const InputValues& values)
{
    const std::optional<QString> value = values.value(inputId);
    if (value && !value->isEmpty())
        return {};
    QStringList ids;
    for (const McpServerConfig& server : servers)
        if (server.referencedInputs().contains(inputId))
            ids << server.id();
    return ids;
}

}  // namespace zarn

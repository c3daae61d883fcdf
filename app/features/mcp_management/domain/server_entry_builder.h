#pragma once

#include "core/models/mcp_configuration.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace zarn {

// What the add/edit server form holds when the user saves. All transports' fields are kept while the
// user switches; only the chosen transport's part reaches the entry.
struct ServerForm {
    QString id;
    QString name;
    QString transport;  // "sse", "http", "stdio" or an edited entry's own ("bundled_isolate")
    QString url;
    QString command;
    QStringList args;
    OrderedTextMap headers;
    OrderedTextMap env;
    bool compression = false;
};

// The input the backend key is referenced by, and its reference text.
inline constexpr const char* kZarnKeyInputId = "zarn_api_key";
QString zarnKeyReference();

bool isRemoteTransport(const QString& transport);

// The saved entry: the old entry's raw map (unknown keys stay) with the form's part written in and the
// other transport's keys removed; the enabled flag of the old entry (true for a new one). A built-in
// entry keeps its own command and arguments: the form does not show them as editable values.
McpServerConfig buildServerEntry(const McpServerConfig* old, const ServerForm& form);

// The refusal of a new id that a configured server already has, or none.
std::optional<QString> duplicateIdError(const std::vector<McpServerConfig>& servers, const QString& id);

// "key: value", the value hidden when the key names a secret (isSecretName).
QString chipText(const QString& key, const QString& value);

// "Required" for an empty field (blanks pass), else none.
std::optional<QString> requiredError(const QString& text);

}  // namespace zarn

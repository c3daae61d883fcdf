/*
 * Converts between what the server form holds and the stored server entry, and supplies the form's
 * small checks and chip texts. The chosen transport decides which group of keys is written into a
 * copy of the old raw map and which group is erased, so an entry never keeps both a url and a
 * command. The other helpers are independent of each other and keep no state.
 */
#include "server_entry_builder.h"

namespace zarn {

namespace {

Json textObject(const OrderedTextMap& map)
{
    Json out = Json::object();
    for (const auto& [key, value] : map)
        out[key.toStdString()] = value.toStdString();
    return out;
}

}  // namespace

// Built from the id constant, so the reference and the declared input cannot drift apart.
QString zarnKeyReference() { return QStringLiteral("${input:") + QLatin1String(kZarnKeyInputId) + QLatin1Char('}'); }

bool isRemoteTransport(const QString& transport)
{
    // The comparison is exact: "SSE" would count as local and get a command instead of a url.
    return transport == QLatin1String("sse") || transport == QLatin1String("http");
}

McpServerConfig buildServerEntry(const McpServerConfig* old, const ServerForm& form)
{
    const bool remote = isRemoteTransport(form.transport);
    // Both sides must be "bundled_isolate": an entry switched to another transport is built from
    // the form like any other.
    const bool builtIn = old && old->type() == QLatin1String("bundled_isolate") && form.transport == old->type();
    // A fresh copy, so the entry being edited keeps its own map unchanged until the caller
    // replaces it.
    auto raw = std::make_shared<Json>(old && old->raw().is_object() ? old->raw() : Json::object());
    (*raw)["name"] = form.name.toStdString();
    (*raw)["transport"] = form.transport.toStdString();

    std::optional<QString> command;
    std::optional<QStringList> args;
    if (remote) {
        (*raw)["url"] = form.url.toStdString();
        (*raw)["headers"] = textObject(form.headers);
        (*raw)["enableCompression"] = form.compression;
        // "cwd" goes only here; a local entry keeps the one it had, though the form has no field
        // for it.
        for (const char* key : {"command", "args", "env", "cwd"})
            raw->erase(key);
    } else {
        if (builtIn) {
            // The worker is chosen by the entry's command: editing must not lose it.
            command = old->command();
            args = old->args();
        } else {
            Json list = Json::array();
            for (const QString& arg : form.args)
                list.push_back(arg.toStdString());
            (*raw)["command"] = form.command.toStdString();
            (*raw)["args"] = list;
            // For any other local transport the command reaches the raw map only, and the typed
            // command and arguments stay unset.
            if (form.transport == QLatin1String("stdio")) {
                command = form.command;
                args = form.args;
            }
        }
        (*raw)["env"] = textObject(form.env);
        for (const char* key : {"url", "headers", "enableCompression"})
            raw->erase(key);
    }
    return McpServerConfig(form.id, form.transport, raw, command, args, std::nullopt, old ? old->enabled() : true);
}

std::optional<QString> duplicateIdError(const std::vector<McpServerConfig>& servers, const QString& id)
{
    for (const McpServerConfig& server : servers)
        if (server.id() == id)
            return QStringLiteral("A server with ID \"%1\" already exists. Choose another ID or edit that server.").arg(id);
    return std::nullopt;
}

QString chipText(const QString& key, const QString& value)
{
    // The dots follow the length between 4 and 12: 2 characters give 4 dots, 8 give 8 and 40 give
    // 12, so very short and long secrets do not show their length.
    const QString shown = isSecretName(key) ? QString(qBound(4, int(value.size()), 12), QChar(0x2022)) : value;
    return key + QStringLiteral(": ") + shown;
}

std::optional<QString> requiredError(const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral("Required");
    return std::nullopt;
}

}  // namespace zarn

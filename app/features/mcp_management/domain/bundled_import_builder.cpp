/*
 * Turns the shipped servers' configurations into one JSON document for the configuration loader,
 * with a literal backend key kept out of its text. A single pass lays out each entry, swaps key
 * headers for the input reference and notes that one was met; the inputs section depends on that
 * note. The first literal key is returned beside the text, for the caller to store before loading
 * it.
 */
#include "bundled_import_builder.h"

#include "core/services/bundled_mcp_service.h"
#include "server_entry_builder.h"

namespace zarn {

BundledImport buildBundledImport(const std::vector<Json>& configs)
{
    BundledImport result;
    result.entryCount = int(configs.size());
    const std::string reference = zarnKeyReference().toStdString();
    bool keyHeader = false;
    Json servers = Json::object();
    for (const Json& config : configs) {
        const auto idIt = config.find("id");
        // A missing or non-string id becomes the empty key here, where get would otherwise throw.
        const std::string id = idIt != config.end() && idIt->is_string() ? idIt->get<std::string>() : std::string();
        Json entry = BundledMcpService::documentEntry(config);
        if (const auto headers = entry.find("headers"); headers != entry.end()) {
            for (auto header = headers->begin(); header != headers->end(); ++header) {
                // HTTP header names ignore case, so "x-api-key" is caught as well.
                if (QString::fromStdString(header.key()).compare(QLatin1String("X-API-KEY"), Qt::CaseInsensitive) != 0)
                    continue;
                keyHeader = true;
                // The shipped service may already hand out a reference (its value is then stored); an
                // empty value leaves the input for the user to fill in.
                if (header->is_string()) {
                    const QString value = QString::fromStdString(header->get<std::string>());
                    // A value that is itself a reference is no key to store; of several literal
                    // keys the first one is kept.
                    if (!value.isEmpty() && placeholderIds(value).isEmpty() && !result.keyValue)
                        result.keyValue = value;
                }
                *header = reference;
            }
        }
        servers[id] = std::move(entry);
    }
    Json document = Json::object();
    document["servers"] = std::move(servers);
    // Decided by the header, not by keyValue: an empty or already referenced key still needs its
    // input declared.
    if (keyHeader) {
        Json input = Json::object();
        input["id"] = kZarnKeyInputId;
        input["type"] = "password";
        document["inputs"] = Json::array({std::move(input)});
    }
    result.text = QString::fromStdString(document.dump(2));
    return result;
}

}  // namespace zarn

#pragma once

// Texts of the MCP servers page test, kept out of the file moc reads (moc does not read raw strings).

#include "fake_mcp_http.h"

#include <QString>

namespace zarn::test {

// One resource with only a blob.
inline void serveBlobResource(TestHttpServer& server)
{
    serveFakeMcpHttp(server, [](const std::string& method, const Json&, Json& reply, auto&) {
        if (method == "initialize")
            reply["result"] = Json::parse(R"({"protocolVersion": "2025-03-26", "capabilities": {"tools": {}, "resources": {}},
                                              "serverInfo": {"name": "blobs", "version": "1"}})");
        else if (method == "tools/list")
            reply["result"] = Json::parse(R"({"tools": []})");
        else if (method == "resources/list")
            reply["result"] = Json::parse(R"({"resources": [{"uri": "blob://picture", "name": "picture", "mimeType": "image/png"}]})");
        else if (method == "resources/read")
            reply["result"] = Json::parse(R"({"contents": [{"uri": "blob://picture", "blob": "iVBORw0KGgo="}]})");
    });
}

// The reference entry as saved, the blob server and a server whose command does not exist.
inline QString threeServers(const QString& referenceEntry, const QString& blobBaseUrl)
{
    return QStringLiteral(
               R"({"servers": {"ref": %1, "blobs": {"transport": "http", "name": "Blobs", "url": "%2/mcp"},
                   "broken": {"transport": "stdio", "name": "Broken", "command": "/nonexistent/zarn-mcp-server"}}})")
        .arg(referenceEntry, blobBaseUrl);
}

}  // namespace zarn::test

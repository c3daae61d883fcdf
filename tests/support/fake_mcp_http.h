#pragma once

#include "core/json.h"
#include "test_http_server.h"

#include <functional>
#include <memory>
#include <string>

namespace zarn::test {

// A streamable HTTP MCP server on a loopback test server. Requests are answered in JSON; `answer`
// fills the reply to one request: its "result" or "error", and response headers if it wants any.
// Notifications get 202, DELETE (session end) 200, other methods 405.
using FakeMcpAnswer = std::function<void(const std::string& method, const Json& message, Json& reply,
                                         QList<QPair<QByteArray, QByteArray>>& headers)>;

inline void serveFakeMcpHttp(TestHttpServer& server, FakeMcpAnswer answer)
{
    server.setHandler([answer = std::move(answer)](const TestHttpRequest& request, std::shared_ptr<TestHttpResponder> responder) {
        if (request.method != "POST") {
            responder->respond(request.method == "DELETE" ? 200 : 405);
            return;
        }
        const Json message = Json::parse(request.body.toStdString(), nullptr, false);
        if (!message.is_object() || !message.contains("id")) {
            responder->respond(202);
            return;
        }
        Json reply = Json::object();
        reply["jsonrpc"] = "2.0";
        reply["id"] = message["id"];
        QList<QPair<QByteArray, QByteArray>> headers{{"Content-Type", "application/json"}};
        answer(message.value("method", std::string()), message, reply, headers);
        if (!reply.contains("result") && !reply.contains("error"))
            reply["result"] = Json::object();
        responder->respond(200, QByteArray::fromStdString(reply.dump()), headers);
    });
}

}  // namespace zarn::test

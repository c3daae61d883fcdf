#pragma once

// A loopback fake of the security server's REST API for the monitor's tests: one user, tokens
// "tok-1-...", "tok-2-..." of which only the newest is valid, agents and alerts, and switches for the
// answers under test. Raw JSON texts: include it only outside moc's sight (#ifndef Q_MOC_RUN).

#include "test_http_server.h"

#include <QString>
#include <memory>

namespace zarn::test {

inline const QString kWazuhUser = QStringLiteral("wazuh-wui");
inline const QString kWazuhPassword = QStringLiteral("pw-Secret-7788");

// The server's side: one user, tokens "tok-1", "tok-2", ... of which only the newest is valid.
struct FakeWazuhServer {
    TestHttpServer server;
    int tokens = 0;
    QString validToken;
    int alertsStatus = 200;
    int authStatus = 0;  // when set, every sign-in answers it
    QByteArray alertsBody = R"({"data": {"affected_items": [
        {"timestamp": "2020-01-01T10:00:00.000+0000", "agent": {"name": "web-01"},
         "rule": {"level": 12, "description": "Multiple authentication failures", "mitre": {"id": ["T1110", "T1078"]}}},
        {"timestamp": "2020-01-01T09:00:00Z", "rule": {"level": 9, "description": "Port scan"}},
        {"timestamp": "2020-01-01T08:00:00Z", "agent": {"name": "db-01"}, "rule": {"level": 5}},
        {"timestamp": "soon"}
    ], "total_affected_items": 4}})";
    std::shared_ptr<TestHttpResponder> heldAlerts;
    bool holdAlerts = false;

    FakeWazuhServer()
    {
        server.setHandler([this](const TestHttpRequest& request, std::shared_ptr<TestHttpResponder> responder) {
            if (request.path() == "/security/user/authenticate" && request.method == "POST") {
                if (authStatus) {
                    responder->respondJson(authStatus, R"({"title": "no"})");
                    return;
                }
                const QByteArray expected = "Basic " + (kWazuhUser + QLatin1Char(':') + kWazuhPassword).toUtf8().toBase64();
                if (request.header("Authorization") != expected) {
                    responder->respondJson(401, R"({"title": "Unauthorized", "detail": "Invalid credentials"})");
                    return;
                }
                validToken = QStringLiteral("tok-%1-abcdefgh").arg(++tokens);
                responder->respondJson(200, QStringLiteral(R"({"data": {"token": "%1"}, "error": 0})").arg(validToken).toUtf8());
                return;
            }
            if (request.header("Authorization") != "Bearer " + validToken.toUtf8()) {
                responder->respondJson(401, R"({"title": "Unauthorized"})");
                return;
            }
            if (request.path() == "/agents") {
                responder->respondJson(200, R"({"data": {"affected_items": [
                    {"id": "000", "name": "manager", "status": "Active", "ip": "127.0.0.1",
                     "os": {"name": "Debian", "version": "12"}, "version": "Wazuh v4.7.0"},
                    {"id": "001", "name": "laptop", "status": "disconnected"}
                ]}})");
                return;
            }
            if (request.path() == "/alerts") {
                if (holdAlerts) {
                    heldAlerts = responder;
                    return;
                }
                if (alertsStatus != 200)
                    responder->respondJson(alertsStatus, R"({"title": "Not Found"})");
                else
                    responder->respondJson(200, alertsBody);
                return;
            }
            responder->respondJson(404, "{}");
        });
    }
    QList<QByteArray> paths() const
    {
        QList<QByteArray> out;
        for (const TestHttpRequest& request : server.requests())
            out << request.method + " " + request.path();
        return out;
    }
};

}  // namespace zarn::test

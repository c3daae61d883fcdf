#pragma once

#include "core/json.h"
#include "core/network/http_client.h"

#include <QCoroTask>
#include <memory>
#include <optional>

namespace zarn {

// A reply of the security server: every status below 500 is one.
struct WazuhReply {
    int status = 0;
    // The decoded JSON body; none when the body was empty or no JSON.
    std::optional<Json> body;
};

// The security monitor's own HTTP client: its own network manager (never the shared client, so no
// backend credential can reach the security server), 10 s to connect, 30 s of silence while
// receiving. Requests are never written to the log (they carry the server's credentials). A status of
// 500 or more, a transport failure and a time-out throw the HTTP client's exception.
class WazuhHttpClient {
public:
    WazuhHttpClient(QString baseUrl, LoggerService& logger);
    ~WazuhHttpClient();

    QCoro::Task<WazuhReply> send(QByteArray method, QString path, HttpQuery query, HttpHeaders headers);
    // Aborts what is in flight; every later request fails.
    void close();
    bool isClosed() const { return m_closed; }

private:
    std::unique_ptr<HttpClient> m_client;
    std::shared_ptr<HttpCancelToken> m_cancel;
    bool m_closed = false;
};

}  // namespace zarn

#pragma once

#include "http_transport_base.h"
#include "sse_parser.h"

#include <deque>

namespace zarn::mcp {

// The streamable HTTP transport of protocol revision 2025-03-26: every message is a POST whose answer
// is JSON (one message or a batch), an event stream carrying the response, or 202 for notifications
// and responses. The session id the server hands out goes on every later request. At most
// maxConcurrentRequests POSTs are in flight; the rest wait their turn in order. Once a session
// exists, a GET event stream carries the server's own requests and notifications (when the server
// offers one).
class StreamableHttpTransport : public HttpTransportBase {
    Q_OBJECT
public:
    explicit StreamableHttpTransport(StreamableHttpTransportSettings settings, QObject* parent = nullptr);
    ~StreamableHttpTransport() override;

    QCoro::Task<> start() override;
    QCoro::Task<> send(Json message) override;
    QCoro::Task<> close() override;

    QString sessionId() const { return m_sessionId; }
    int inFlight() const { return m_inFlight; }

private:
    static HttpHeaders withAccept(HttpHeaders headers);
    QCoro::Task<> acquireSlot();
    void releaseSlot();
    QNetworkRequest sessionRequest() const;
    void captureSession(QNetworkReply* reply);
    void openServerStream();
    QCoro::Task<> deleteSession();

    StreamableHttpTransportSettings m_settings;
    QString m_sessionId;
    int m_inFlight = 0;
    std::deque<AsyncResult<Done>> m_waiting;
    QPointer<QNetworkReply> m_serverStream;
    bool m_serverStreamOpened = false;
    bool m_started = false;
    bool m_closing = false;
};

}  // namespace zarn::mcp

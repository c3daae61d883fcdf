#pragma once

#include "http_transport_base.h"
#include "sse_parser.h"

#include <deque>
#include <map>
#include <memory>

namespace zarn::mcp {

// The streamable HTTP transport of protocol revision 2025-03-26: every message is a POST whose answer
// is JSON (one message or a batch), an event stream carrying the response, or 202 for notifications
// and responses. The session id the server hands out goes on every later request.
//
// At most maxConcurrentRequests requests are in flight; further requests wait their turn in order.
// Answers to the server's requests and notifications never wait for a turn. A request's exchange ends
// with its answer, its cancellation (the client's time-out) or the end of its stream: a stream that
// ends without the answer is resumed with Last-Event-ID when the server gave event ids, else the
// request fails at once. Once a session exists, a GET event stream carries the server's own requests
// and notifications (when the server offers one); it is opened again when it ends.
class StreamableHttpTransport : public HttpTransportBase {
    Q_OBJECT
public:
    explicit StreamableHttpTransport(StreamableHttpTransportSettings settings, QObject* parent = nullptr);
    ~StreamableHttpTransport() override;

    QCoro::Task<> start() override;
    // Completes when the message's exchange is over: for a request once its answer came (or, when
    // the server answered 202 and keeps its own stream open, at once). Fails with
    // McpSessionExpiredException when the server no longer knows the session.
    QCoro::Task<> send(Json message) override;
    QCoro::Task<> close() override;
    void cancelRequest(const Json& id) override;
    // Also opens the server's own stream, once the session and the revision are known.
    void setProtocolVersion(const QString& version) override;

    QString sessionId() const { return m_sessionId; }
    int inFlight() const { return m_inFlight; }

private:
    struct Exchange {
        Json id;  // null for notifications and answers
        std::string key;
        QByteArray payload;
        QString sessionId;  // the session it was sent in
        QPointer<QNetworkReply> reply;
        SseParser parser;
        QByteArray body;
        bool stream = false;
        bool headersSeen = false;
        bool holdsSlot = false;
        bool sessionLost = false;
        int resumes = 0;
        // Empty text: done well; else why it failed.
        AsyncResult<QString> done;
    };
    using ExchangePtr = std::shared_ptr<Exchange>;

    static HttpHeaders withAccept(HttpHeaders headers);
    QNetworkRequest sessionRequest() const;
    void captureSession(QNetworkReply* reply);
    void post(const ExchangePtr& ex);
    void watch(const ExchangePtr& ex, QNetworkReply* reply);
    void onHeaders(const ExchangePtr& ex, QNetworkReply* reply);
    void onData(const ExchangePtr& ex, QNetworkReply* reply);
    void onEnd(const ExchangePtr& ex, QNetworkReply* reply);
    // Delivers the events; true when the exchange is over.
    bool readEvents(const ExchangePtr& ex, QNetworkReply* reply, const QByteArray& bytes);
    void resume(const ExchangePtr& ex);
    void finish(const ExchangePtr& ex, const QString& failure);
    void releaseSlot();
    void loseSession(const QString& sessionId);
    void openServerStream();
    void onServerStreamData(QNetworkReply* reply);
    void onServerStreamEnded(QNetworkReply* reply);
    QCoro::Task<> deleteSession();

    StreamableHttpTransportSettings m_settings;
    QString m_sessionId;
    // The server dropped our session and no new one has started: a request that went out without one
    // meanwhile (it waited for a slot) is refused for the same reason.
    bool m_sessionLost = false;
    int m_inFlight = 0;
    std::deque<ExchangePtr> m_waiting;
    std::map<std::string, ExchangePtr> m_exchanges;  // requests in flight or waiting, by id
    QPointer<QNetworkReply> m_serverStream;
    SseParser m_serverStreamParser;
    bool m_serverStreamOpened = false;
    int m_serverStreamFailures = 0;
    bool m_started = false;
    bool m_closing = false;
    std::optional<AsyncResult<Done>> m_closeDone;
};

}  // namespace zarn::mcp

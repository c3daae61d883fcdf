#pragma once

#include "async_result.h"
#include "mcp_transport.h"
#include "transport_settings.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSet>
#include <QTimer>

namespace zarn::mcp {

// What the two HTTP transports share. Each transport owns one QNetworkAccessManager for its whole
// life: its connections (and their sockets) are closed with the transport, so a failed attempt or a
// closed connection leaves no socket behind, and keep-alive connections are never shared with
// another server's transport.
class HttpTransportBase : public McpTransport {
    Q_OBJECT
public:
    HttpTransportBase(HttpHeaders headers, bool enableCompression, bool useHttp2,
                      std::optional<int> heartbeatIntervalSeconds, QObject* parent);
    ~HttpTransportBase() override;

    void setProtocolVersion(const QString& version) override { m_protocolVersion = version; }

    // What a failed reply's body says, for a message: a JSON body as it came (500 bytes at most); of
    // anything else (an HTML error page) its first line of text, 200 characters at most.
    static QString bodySummary(const QByteArray& body);

protected:
    QNetworkAccessManager* network();
    QNetworkRequest makeRequest(const QUrl& url) const;
    // Tracks a reply so close() can abort it.
    void track(QNetworkReply* reply);
    void abortAll();
    // Delivers one incoming message; swallows the answers to our own heartbeats.
    void deliver(const Json& message);
    // Parses a body holding one message or a batch; false (and an error reported) when it is no JSON.
    bool deliverBody(const QByteArray& body);
    // Delivers a parsed message, or each message of a batch.
    void deliverJson(const Json& parsed);
    const QString& protocolVersion() const { return m_protocolVersion; }
    void startHeartbeat();
    void stopHeartbeat();
    void releaseNetwork();

    // A failure text for a finished reply that never logs or shows the full URL.
    static QString failureText(QNetworkReply* reply, const QByteArray& body);
    static int statusOf(QNetworkReply* reply);
    static bool isEventStream(QNetworkReply* reply);

    // Completes when the reply has finished.
    static QCoro::Task<> finishedOf(QNetworkReply* reply);

private:
    HttpHeaders m_headers;
    QString m_protocolVersion;
    bool m_enableCompression;
    bool m_useHttp2;
    std::optional<int> m_heartbeatSeconds;
    QPointer<QNetworkAccessManager> m_network;
    QSet<QNetworkReply*> m_replies;
    QTimer* m_heartbeat = nullptr;
    int m_heartbeatCount = 0;
};

}  // namespace zarn::mcp

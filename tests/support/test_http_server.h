#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <functional>
#include <memory>

namespace zarn::test {

struct TestHttpRequest {
    QByteArray method;
    QByteArray target;  // path with query, as sent
    QList<QPair<QByteArray, QByteArray>> headers;  // in the order sent, names as sent
    QByteArray body;

    QByteArray header(const QByteArray& name) const;  // case-insensitive; empty when absent
    bool hasHeader(const QByteArray& name) const;
    QByteArray path() const;  // without the query
    QUrl url() const;  // the target as a URL (path and query)
};

// Answers one request. It may answer at once or later (keep it: it is shared), in one piece or as a
// stream of chunks, or drop the connection. The server closes a connection whose request was never
// answered when the server goes away.
class TestHttpResponder {
public:
    explicit TestHttpResponder(QTcpSocket* socket) : m_socket(socket) {}

    void respond(int status, const QByteArray& body = {}, const QList<QPair<QByteArray, QByteArray>>& headers = {},
                 const QByteArray& reason = {});
    void respondJson(int status, const QByteArray& json);
    // Chunked transfer: the head now, then any number of chunks, then the end.
    void beginStream(int status, const QList<QPair<QByteArray, QByteArray>>& headers = {});
    void writeChunk(const QByteArray& data);
    void endStream();
    // Bytes exactly as given (split writes, broken framing).
    void writeRaw(const QByteArray& bytes);
    void closeConnection();
    bool isOpen() const { return m_socket && m_socket->state() == QAbstractSocket::ConnectedState; }
    bool answered() const { return m_answered; }

private:
    QPointer<QTcpSocket> m_socket;
    bool m_answered = false;
};

// A loopback HTTP/1.1 server for tests: records every request and hands it to the handler.
class TestHttpServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const TestHttpRequest&, std::shared_ptr<TestHttpResponder>)>;

    explicit TestHttpServer(QObject* parent = nullptr);
    ~TestHttpServer() override;

    bool listen();
    // Another loopback address (127.0.0.2, ...) stands for a second host.
    bool listen(const QHostAddress& address);
    quint16 port() const { return m_server.serverPort(); }
    QUrl url(const QString& pathAndQuery = QStringLiteral("/")) const;
    QString baseUrl() const;  // "http://127.0.0.1:PORT", or the address listened on

    void setHandler(Handler handler) { m_handler = std::move(handler); }
    const QList<TestHttpRequest>& requests() const { return m_requests; }
    int openConnections() const;
    int connectionCount() const { return m_connectionCount; }

Q_SIGNALS:
    void requestReceived(const zarn::test::TestHttpRequest& request);
    void connectionClosed();

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);

    QTcpServer m_server;
    Handler m_handler;
    QList<TestHttpRequest> m_requests;
    QList<QPointer<QTcpSocket>> m_sockets;
    int m_connectionCount = 0;
};

}  // namespace zarn::test

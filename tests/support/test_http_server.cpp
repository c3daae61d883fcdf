/*
 * Accepts connections, cuts the incoming bytes into requests and lets a handler answer each
 * through a shared responder. Bytes go from readyRead into a buffer held on the socket; once a
 * whole head and body are there, the request is recorded, signalled and then handed over. The
 * responder writes straight to the same socket, at once or later, and does nothing when that
 * socket is gone. Start listening before asking for a URL, and send a stream as beginStream,
 * writeChunk, endStream.
 */
#include "test_http_server.h"

#include <QHash>

namespace zarn::test {

// The first match wins when a name was sent twice. An absent header and one sent without a value
// both come back empty; hasHeader tells them apart.
QByteArray TestHttpRequest::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

bool TestHttpRequest::hasHeader(const QByteArray& name) const
{
    for (const auto& pair : headers)
        if (pair.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Cuts at the first question mark: "/items?limit=5" gives "/items".
QByteArray TestHttpRequest::path() const
{
    const int q = target.indexOf('?');
    return q < 0 ? target : target.left(q);
}

QUrl TestHttpRequest::url() const { return QUrl::fromEncoded(target); }

namespace {

QByteArray reasonFor(int status)
{
    static const QHash<int, QByteArray> reasons{
        {200, "OK"}, {201, "Created"}, {202, "Accepted"}, {204, "No Content"}, {301, "Moved Permanently"},
        {302, "Found"}, {307, "Temporary Redirect"}, {400, "Bad Request"}, {401, "Unauthorized"},
        {403, "Forbidden"}, {404, "Not Found"}, {405, "Method Not Allowed"}, {429, "Too Many Requests"},
        {500, "Internal Server Error"}, {502, "Bad Gateway"}, {503, "Service Unavailable"},
    };
    return reasons.value(status, "Status");
}

// Ends after the last header without the blank line, because the callers still add their own
// framing header (Content-Length or Transfer-Encoding) and then close the head.
QByteArray head(int status, const QByteArray& reason, const QList<QPair<QByteArray, QByteArray>>& headers)
{
    // Only a null reason falls back to the table; an empty but non-null one is sent as it is.
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + (reason.isNull() ? reasonFor(status) : reason) + "\r\n";
    for (const auto& [name, value] : headers)
        out += name + ": " + value + "\r\n";
    return out;
}

}  // namespace

void TestHttpResponder::respond(int status, const QByteArray& body, const QList<QPair<QByteArray, QByteArray>>& headers,
                                const QByteArray& reason)
{
    if (!m_socket)
        return;
    m_answered = true;
    QByteArray out = head(status, reason, headers);
    // The length is counted in bytes and lets the client find the end of the body while the
    // connection stays open: "no handler" goes out with 10.
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    m_socket->write(out);
    m_socket->flush();
}

void TestHttpResponder::respondJson(int status, const QByteArray& json)
{
    respond(status, json, {{"Content-Type", "application/json"}});
}

void TestHttpResponder::beginStream(int status, const QList<QPair<QByteArray, QByteArray>>& headers)
{
    if (!m_socket)
        return;
    m_answered = true;
    m_socket->write(head(status, {}, headers) + "Transfer-Encoding: chunked\r\n\r\n");
    m_socket->flush();
}

void TestHttpResponder::writeChunk(const QByteArray& data)
{
    // An empty chunk would be written with size 0, which is the end marker of a chunked body, so
    // it is dropped.
    if (!m_socket || data.isEmpty())
        return;
    // The size line is hexadecimal: 26 bytes are announced as "1a".
    m_socket->write(QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n");
    m_socket->flush();
}

void TestHttpResponder::endStream()
{
    if (!m_socket)
        return;
    m_socket->write("0\r\n\r\n");
    m_socket->flush();
}

void TestHttpResponder::writeRaw(const QByteArray& bytes)
{
    if (!m_socket)
        return;
    m_answered = true;
    m_socket->write(bytes);
    m_socket->flush();
}

void TestHttpResponder::closeConnection()
{
    if (m_socket) {
        m_answered = true;
        // Bytes already written are still sent before the socket closes, so a reply may come right
        // before this call.
        m_socket->disconnectFromHost();
    }
}

TestHttpServer::TestHttpServer(QObject* parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &TestHttpServer::onNewConnection);
}

TestHttpServer::~TestHttpServer()
{
    // Sockets that were deleted after a disconnect read as null here. The others are cut at once,
    // while the members their signal handlers may reach still exist.
    for (const auto& socket : std::as_const(m_sockets))
        if (socket)
            socket->abort();
}

// Port 0 lets the system pick a free port, so servers of parallel tests do not collide; port() and
// baseUrl() are meaningful only afterwards.
bool TestHttpServer::listen() { return m_server.listen(QHostAddress::LocalHost, 0); }

bool TestHttpServer::listen(const QHostAddress& address) { return m_server.listen(address, 0); }

QString TestHttpServer::baseUrl() const
{
    return QStringLiteral("http://%1:%2").arg(m_server.serverAddress().toString()).arg(port());
}

QUrl TestHttpServer::url(const QString& pathAndQuery) const { return QUrl(baseUrl() + pathAndQuery); }

int TestHttpServer::openConnections() const
{
    int open = 0;
    for (const auto& socket : m_sockets)
        if (socket && socket->state() == QAbstractSocket::ConnectedState)
            ++open;
    return open;
}

void TestHttpServer::onNewConnection()
{
    // One newConnection signal can stand for several waiting sockets, so the queue is emptied each
    // time.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        ++m_connectionCount;
        m_sockets << socket;
        socket->setParent(this);
        // Replies go out in several writes (head, chunks): without this, Nagle's algorithm and the
        // peer's delayed ACK hold each later write for tens of milliseconds.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            Q_EMIT connectionClosed();
            // The socket is still emitting its signal here, so its deletion waits for the event
            // loop.
            socket->deleteLater();
        });
    }
}

void TestHttpServer::onReadyRead(QTcpSocket* socket)
{
    // Requests are parsed from a buffer kept on the socket, so pipelined and split requests both work.
    QByteArray buffer = socket->property("zarnBuffer").toByteArray() + socket->readAll();
    for (;;) {
        const int headEnd = buffer.indexOf("\r\n\r\n");
        // The head is not complete yet; what has arrived stays in the buffer for the next
        // readyRead.
        if (headEnd < 0)
            break;
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        TestHttpRequest request;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        qsizetype contentLength = 0;
        bool chunked = false;
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const int colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            request.headers.append({name, value});
            if (name.compare("content-length", Qt::CaseInsensitive) == 0)
                contentLength = value.toLongLong();
            if (name.compare("transfer-encoding", Qt::CaseInsensitive) == 0 && value.toLower().contains("chunked"))
                chunked = true;
        }
        qsizetype consumed = headEnd + 4;
        // Walks the chunks from the start each time, and keeps nothing of a partial body. With
        // "5\r\nhello\r\n0\r\n\r\n" at position 0, the size line ends at 1, the data starts at 3
        // and the next chunk at 10; the end marker then takes the position to 15.
        if (chunked) {
            QByteArray body;
            qsizetype pos = consumed;
            bool complete = false;
            for (;;) {
                const qsizetype lineEnd = buffer.indexOf("\r\n", pos);
                if (lineEnd < 0)
                    break;
                bool ok = false;
                const qsizetype size = buffer.mid(pos, lineEnd - pos).trimmed().toLongLong(&ok, 16);
                if (!ok)
                    break;
                if (size == 0) {
                    if (buffer.size() < lineEnd + 4)
                        break;
                    pos = lineEnd + 4;
                    complete = true;
                    break;
                }
                if (buffer.size() < lineEnd + 2 + size + 2)
                    break;
                body += buffer.mid(lineEnd + 2, size);
                pos = lineEnd + 2 + size + 2;
            }
            if (!complete)
                break;
            request.body = body;
            consumed = pos;
        } else {
            if (buffer.size() < consumed + contentLength)
                break;
            request.body = buffer.mid(consumed, contentLength);
            consumed += contentLength;
        }
        // Only the bytes of this request go; a pipelined one behind it is parsed in the next
        // round, without waiting for this one's answer.
        buffer.remove(0, consumed);
        // Recorded before the signal and the handler, so both already find it in requests().
        m_requests << request;
        Q_EMIT requestReceived(request);
        auto responder = std::make_shared<TestHttpResponder>(socket);
        if (m_handler)
            m_handler(request, responder);
        else
            responder->respond(404, "no handler");
    }
    socket->setProperty("zarnBuffer", buffer);
}

}  // namespace zarn::test

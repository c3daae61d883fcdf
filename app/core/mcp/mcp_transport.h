#pragma once

#include "../json.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

namespace zarn::mcp {

// The client side of one connection: a message stream (messageReceived, and errorOccurred for
// failures on the stream), a close signal, send and close. A transport is started once and not
// reused after it closed; a new connection makes a new transport.
class McpTransport : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~McpTransport() override = default;

    // Opens the connection (spawns the process, opens the event stream, starts the worker).
    virtual QCoro::Task<> start() = 0;
    // Sends one JSON-RPC message. Fails with McpStateException "Transport not started" when closed.
    virtual QCoro::Task<> send(Json message) = 0;
    // Ends the connection; completes when everything it owns is released. Safe to call twice.
    virtual QCoro::Task<> close() = 0;

    // The client gave up on a request (time-out): drop what the transport still holds for it (an
    // HTTP exchange, its request slot). Nothing to drop by default.
    virtual void cancelRequest(const Json& id) { Q_UNUSED(id); }
    // The protocol revision the handshake agreed on; HTTP transports name it on every later request.
    virtual void setProtocolVersion(const QString& version) { Q_UNUSED(version); }

    bool isClosed() const { return m_closed; }
    // Why the peer ended the connection, when the transport knows (empty for a close we asked for).
    const QString& closeReason() const { return m_closeReason; }

Q_SIGNALS:
    void messageReceived(const zarn::Json& message);
    void errorOccurred(const QString& error);
    // Emitted once, when the message stream ends (by close, or by the peer).
    void closed();

protected:
    // Ends the message stream once. Without a reason of its own, the one given to failConnection.
    void markClosed(const QString& reason = {})
    {
        if (m_closed)
            return;
        m_closed = true;
        m_closeReason = reason.isEmpty() ? m_failure : reason;
        Q_EMIT closed();
    }

    // Delivers one parsed message, or each message of a batch in order.
    void deliverParsed(const Json& parsed);

    // The connection cannot go on (a message over the size limit, ...): report it, end the message
    // stream at once and close.
    void failConnection(const QString& reason);

private:
    bool m_closed = false;
    QString m_closeReason;
    QString m_failure;
};

}  // namespace zarn::mcp

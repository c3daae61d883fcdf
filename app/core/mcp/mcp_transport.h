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

    bool isClosed() const { return m_closed; }
    // Why the peer ended the connection, when the transport knows (empty for a close we asked for).
    const QString& closeReason() const { return m_closeReason; }

Q_SIGNALS:
    void messageReceived(const zarn::Json& message);
    void errorOccurred(const QString& error);
    // Emitted once, when the message stream ends (by close, or by the peer).
    void closed();

protected:
    // Ends the message stream once.
    void markClosed(const QString& reason = {})
    {
        if (m_closed)
            return;
        m_closed = true;
        m_closeReason = reason;
        Q_EMIT closed();
    }

private:
    bool m_closed = false;
    QString m_closeReason;
};

}  // namespace zarn::mcp

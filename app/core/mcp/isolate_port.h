#pragma once

#include <QObject>
#include <QString>

namespace zarn::mcp {

// One end of a worker channel. It lives on its owner's thread; what another thread posts to it
// arrives there through queued signals, copied and in order. A port is linked to at most one peer.
class IsolatePort : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Sends everything posted on this port to the peer (which may live on another thread).
    void linkTo(IsolatePort* peer);
    // Ends the outgoing side: nothing posted later reaches the peer.
    void unlink();
    bool isLinked() const { return m_linked; }

    void post(const QString& text) { Q_EMIT outgoing(text); }
    // The channel's first message: the sender's own port, where the other side sends to.
    void postPort(zarn::mcp::IsolatePort* port) { Q_EMIT outgoingPort(port); }

Q_SIGNALS:
    void received(const QString& text);
    void receivedPort(zarn::mcp::IsolatePort* port);
    void outgoing(const QString& text);
    void outgoingPort(zarn::mcp::IsolatePort* port);

public Q_SLOTS:
    void incoming(const QString& text) { Q_EMIT received(text); }
    void incomingPort(zarn::mcp::IsolatePort* port) { Q_EMIT receivedPort(port); }

private:
    bool m_linked = false;
};

}  // namespace zarn::mcp

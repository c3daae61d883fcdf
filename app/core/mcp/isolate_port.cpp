/*
 * Joins a port's outgoing signals to the peer's slots by queued connections, which carry them onto
 * the peer's thread, and cuts them again.
 */
#include "isolate_port.h"

namespace zarn::mcp {

void IsolatePort::linkTo(IsolatePort* peer)
{
    connect(this, &IsolatePort::outgoing, peer, &IsolatePort::incoming, Qt::QueuedConnection);
    connect(this, &IsolatePort::outgoingPort, peer, &IsolatePort::incomingPort, Qt::QueuedConnection);
    m_linked = true;
}

void IsolatePort::unlink()
{
    disconnect(this, &IsolatePort::outgoing, nullptr, nullptr);
    disconnect(this, &IsolatePort::outgoingPort, nullptr, nullptr);
    m_linked = false;
}

}  // namespace zarn::mcp

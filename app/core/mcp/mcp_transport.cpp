/*
 * Passes parsed messages on to listeners and shuts a failed connection down, allowing for slots
 * that act on the transport while a signal is being emitted.
 */
#include "mcp_transport.h"

#include "../logging/logger_service.h"
#include "core/services/service_locator.h"
#include "mcp_types.h"

#include <QPointer>

namespace zarn::mcp {

void McpTransport::deliverParsed(const Json& parsed)
{
    if (!parsed.is_array()) {
        Q_EMIT messageReceived(parsed);
        return;
    }
    // A slot may close or delete the transport in mid-batch; the remaining items are then dropped.
    QPointer<McpTransport> self(this);
    for (const Json& item : parsed) {
        if (!self || m_closed)
            return;
        Q_EMIT messageReceived(item);
    }
}

void McpTransport::failConnection(const QString& reason)
{
    if (m_closed || !m_failure.isEmpty())
        return;
    // Set before the signal, so a slot that reports another failure stops at the guard above.
    m_failure = reason;
    serviceLocator().get<LoggerService>().warning(QStringLiteral("MCP connection failed"), reason);
    QPointer<McpTransport> self(this);
    Q_EMIT errorOccurred(reason);
    // The connection counts as gone now; releasing what it holds may take a moment more.
    if (self)
        markClosed(reason);
    if (!self)
        return;
    // The pointer is a parameter, not a capture: the coroutine frame keeps parameters, while the
    // lambda object is gone after this statement.
    [](QPointer<McpTransport> transport) -> QCoro::Task<> {
        try {
            if (transport)
                co_await transport->close();
        } catch (...) {
        }
    }(self);
}

}  // namespace zarn::mcp

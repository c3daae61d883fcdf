#pragma once

#include "mcp_transport.h"
#include "transport_settings.h"

#include <QByteArray>
#include <QPointer>
#include <QProcess>

namespace zarn::mcp {

// A child process speaking newline-delimited JSON-RPC on its standard input and output. Its
// standard error goes to the debug log.
class StdioTransport : public McpTransport {
    Q_OBJECT
public:
    explicit StdioTransport(StdioTransportSettings settings, QObject* parent = nullptr);
    ~StdioTransport() override;

    QCoro::Task<> start() override;
    QCoro::Task<> send(Json message) override;
    QCoro::Task<> close() override;

    // The child's process id while it runs, else 0.
    qint64 processId() const;

private:
    void readOutput();
    void readErrors();
    void onFinished();

    StdioTransportSettings m_settings;
    QPointer<QProcess> m_process;
    QByteArray m_buffer;
    QByteArray m_errorBuffer;
    QString m_lastErrorLine;  // told to the user when the process ends on its own
    bool m_started = false;
    bool m_closing = false;
};

}  // namespace zarn::mcp

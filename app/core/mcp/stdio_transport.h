#pragma once

#include "async_result.h"
#include "mcp_transport.h"
#include "transport_settings.h"

#include <QByteArray>
#include <QPointer>
#include <QProcess>

class QSocketNotifier;

namespace zarn::mcp {

// A child process speaking newline-delimited JSON-RPC on its standard input and output. Its
// standard error goes to the debug log.
//
// The child runs in a process group of its own, so a server started through a launcher (a shell
// script, npx) ends with everything it started: close() ends its input, waits a moment, then
// terminates and at last kills the whole group. A server that closes its output but runs on is
// taken as gone. A line longer than the message limit ends the connection.
class StdioTransport : public McpTransport {
    Q_OBJECT
public:
    explicit StdioTransport(StdioTransportSettings settings, QObject* parent = nullptr);
    ~StdioTransport() override;

    QCoro::Task<> start() override;
    QCoro::Task<> send(Json message) override;
    // Completes when no process of the group is left (bounded: a few seconds at most).
    QCoro::Task<> close() override;

    // The child's process id while it runs, else 0.
    qint64 processId() const;
    // The child's process group (its process id), once started; 0 before.
    qint64 processGroup() const { return m_group; }
    // How many processes of a group still run (zombies not counted).
    static int livingInGroup(qint64 group);

private:
    void readOutput();
    void readLines();
    void readErrors();
    void onFinished();
    void onOutputEnded();
    void closeOutput();
    QCoro::Task<bool> waitForGroupEnd(int timeoutMs);
    void killGroup(int signal);

    StdioTransportSettings m_settings;
    QPointer<QProcess> m_process;
    int m_outFd = -1;
    QSocketNotifier* m_outNotifier = nullptr;
    QByteArray m_buffer;
    qsizetype m_scanned = 0;  // bytes of m_buffer already searched for a line end
    QByteArray m_errorBuffer;
    QString m_lastErrorLine;  // told to the user when the process ends on its own
    qint64 m_group = 0;
    std::optional<AsyncResult<bool>> m_launch;
    std::optional<AsyncResult<Done>> m_closeDone;
    bool m_started = false;
    bool m_closing = false;
    bool m_reading = false;
};

}  // namespace zarn::mcp

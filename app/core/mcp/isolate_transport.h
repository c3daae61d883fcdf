#pragma once

#include "isolate_port.h"
#include "mcp_transport.h"

#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QThread>
#include <QVariant>
#include <atomic>
#include <functional>

namespace zarn::mcp {

// The one value a worker's entry point is given.
struct IsolateStartupArgs {
    // Where the worker sends: its first message on it must be its own port (IsolatePort::postPort).
    IsolatePort* replyPort = nullptr;
    QMap<QString, QString> environment;
    // Lives on the worker thread for the worker's whole life: parent everything the worker keeps to it.
    QObject* owner = nullptr;
};

// Runs on the worker thread. An exception it throws is the worker's uncaught error and ends it.
using McpEntryPoint = std::function<QCoro::Task<>(IsolateStartupArgs)>;

// Thrown on a worker to report an uncaught error in a given form: a text, or a list whose first
// element is the error and whose second, when present, is the stack trace.
class IsolateUncaughtError : public std::exception {
public:
    explicit IsolateUncaughtError(QVariant payload) : m_payload(std::move(payload)) {}
    const QVariant& payload() const { return m_payload; }
    const char* what() const noexcept override { return "uncaught worker error"; }

private:
    QVariant m_payload;
};

// The thread of one worker: runs the entry point, then its own event loop until it is ended.
class IsolateWorkerThread : public QThread {
    Q_OBJECT
public:
    IsolateWorkerThread(McpEntryPoint entryPoint, IsolateStartupArgs args);
    static std::atomic<int> s_live;

Q_SIGNALS:
    // Emitted from the worker thread: the worker's uncaught error (text, or [error, stack trace]).
    void uncaughtError(const QVariant& error);

protected:
    void run() override;

private:
    McpEntryPoint m_entryPoint;
    IsolateStartupArgs m_args;
};

// The client side of one connection to a built-in server: the server runs on a QThread of its own,
// created by start() and ended by close(); the two sides exchange JSON-RPC texts over queued signals.
class IsolateTransport : public McpTransport {
    Q_OBJECT
public:
    IsolateTransport(McpEntryPoint entryPoint, QMap<QString, QString> environment, QObject* parent = nullptr);
    ~IsolateTransport() override;

    // Spawns the worker; a second call returns at once. Completes once the worker is spawned,
    // without waiting for its first message.
    QCoro::Task<> start() override;
    // Fails with McpStateException "Transport not started" before start and after close.
    QCoro::Task<> send(Json message) override;
    QCoro::Task<> close() override;

    bool isStarted() const { return m_started; }
    // Workers whose thread is running, over the whole process (tests check that none is left).
    static int liveWorkers();
    // Closes of this process waiting for their worker to end.
    static int closesWaiting();

private:
    void onText(const QString& text);
    void onWorkerPort(IsolatePort* port);
    void onWorkerError(const QVariant& error);
    void onWorkerFinished();
    void stopWorker(bool wait);

    McpEntryPoint m_entryPoint;
    QMap<QString, QString> m_environment;
    IsolateWorkerThread* m_worker = nullptr;
    IsolatePort* m_channel = nullptr;  // the client end; outlives the worker
    IsolatePort* m_workerPort = nullptr;
    QStringList m_outbox;  // sent before the worker's port arrived
    QString m_errorText;  // the worker's uncaught error, as the reason of the close
    bool m_started = false;
    bool m_closing = false;
    // A close waits for the worker's end (a queued signal of the worker's).
    bool m_closeWaiting = false;
};

}  // namespace zarn::mcp

/*
 * Runs an MCP server on a worker thread and exchanges JSON texts with it. start() creates the
 * client's port and the thread, and the worker answers by posting a port of its own. Until that
 * arrives send() fills m_outbox; onWorkerPort() then links the ports and posts the backlog. The
 * connection ends by close(), by an uncaught error, which leads to close(), or by the thread
 * ending on its own. These ways meet in stopWorker(), which frees thread and port once the thread
 * is over.
 */
#include "isolate_transport.h"

#include "../logging/logger_service.h"
#include "core/services/service_locator.h"
#include "mcp_types.h"

#include <QCoroThread>
#include <QTimer>

namespace zarn::mcp {

namespace {
// How long close() waits for a worker to end its event loop.
constexpr int kWorkerStopMs = 5000;

// Takes its arguments by value: the timer callback that passes them is gone while the entry point
// is still suspended.
QCoro::Task<> runEntry(IsolateWorkerThread* thread, McpEntryPoint entryPoint, IsolateStartupArgs args)
{
    QVariant error;
    try {
        co_await entryPoint(args);
        co_return;
    } catch (const IsolateUncaughtError& e) {
        error = e.payload();
    } catch (...) {
        error = QVariantList{errorText(std::current_exception())};
    }
    // An uncaught error ends the worker.
    Q_EMIT thread->uncaughtError(error);
    // The error signal was queued before the thread ends, so onWorkerError() runs ahead of
    // onWorkerFinished() and the reason is not lost.
    thread->exit(1);
}

}  // namespace

std::atomic<int> IsolateWorkerThread::s_live{0};

IsolateWorkerThread::IsolateWorkerThread(McpEntryPoint entryPoint, IsolateStartupArgs args)
    : m_entryPoint(std::move(entryPoint)), m_args(std::move(args))
{
    setObjectName(QStringLiteral("mcp-worker"));
}

void IsolateWorkerThread::run()
{
    ++s_live;
    {
        // Everything the worker keeps hangs off this owner and is freed on this thread when it ends.
        QObject owner;
        IsolateStartupArgs args = m_args;
        args.owner = &owner;
        // Waits for exec() to run, so that an entry point that throws at once finds an event loop
        // to exit.
        QTimer::singleShot(0, &owner, [this, args]() { runEntry(this, m_entryPoint, args); });
        exec();
    }
    // Counted down after the block, so a worker is live until all that hangs off its owner is
    // freed.
    --s_live;
}

IsolateTransport::IsolateTransport(McpEntryPoint entryPoint, QMap<QString, QString> environment, QObject* parent)
    : McpTransport(parent), m_entryPoint(std::move(entryPoint)), m_environment(std::move(environment))
{
    qRegisterMetaType<IsolatePort*>();
}

// Blocks for up to five seconds, as a destructor cannot suspend the way close() does.
IsolateTransport::~IsolateTransport() { stopWorker(true); }

int IsolateTransport::liveWorkers() { return IsolateWorkerThread::s_live.load(); }

namespace {
// Only the interface thread closes transports.
int g_closesWaiting = 0;
}  // namespace

int IsolateTransport::closesWaiting() { return g_closesWaiting; }

QCoro::Task<> IsolateTransport::start()
{
    if (m_started)
        co_return;
    // Set before anything is created, so a second call returns at once; the catch below takes it
    // back after a failure.
    m_started = true;
    try {
        // Has no parent, because it may have to outlive this transport when the worker is slow to
        // end.
        m_channel = new IsolatePort();
        connect(m_channel, &IsolatePort::received, this, &IsolateTransport::onText);
        connect(m_channel, &IsolatePort::receivedPort, this, &IsolateTransport::onWorkerPort);

        IsolateStartupArgs args;
        args.replyPort = m_channel;
        args.environment = m_environment;
        m_worker = new IsolateWorkerThread(m_entryPoint, args);
        connect(m_worker, &IsolateWorkerThread::uncaughtError, this, &IsolateTransport::onWorkerError,
                Qt::QueuedConnection);
        connect(m_worker, &QThread::finished, this, &IsolateTransport::onWorkerFinished);
        m_worker->start();
    } catch (...) {
        const auto failure = std::current_exception();
        m_started = false;
        Q_EMIT errorOccurred(errorText(failure));
        stopWorker(true);
        std::rethrow_exception(failure);
    }
    co_return;
}

QCoro::Task<> IsolateTransport::send(Json message)
{
    if (!m_started || !m_channel)
        throw McpStateException(QStringLiteral("Transport not started"));
    const QString text = QString::fromStdString(message.dump());
    if (m_workerPort)
        m_channel->post(text);
    else
        m_outbox << text;
    co_return;
}

void IsolateTransport::onWorkerPort(IsolatePort* port)
{
    // The first port counts and later ones are ignored, as is one still queued when the transport
    // was closed.
    if (m_workerPort || !m_channel || !m_started)
        return;
    m_workerPort = port;
    m_channel->linkTo(port);
    // No send() can come in between, as this runs in one go on the transport's thread; the backlog
    // stays ahead of later messages.
    const QStringList outbox = std::exchange(m_outbox, {});
    for (const QString& text : outbox)
        m_channel->post(text);
}

void IsolateTransport::onText(const QString& text)
{
    if (isClosed() || !m_started)
        return;
    const QByteArray bytes = text.toUtf8();
    Json message = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (message.is_discarded()) {
        Q_EMIT errorOccurred(QStringLiteral("Invalid JSON from worker: %1").arg(text.left(200)));
        return;
    }
    deliverParsed(message);
}

void IsolateTransport::onWorkerError(const QVariant& error)
{
    if (isClosed())
        return;
    QString text;
    QString trace;
    // A list of "boom" and "at main" gives the text boom and the trace at main; an empty list
    // gives an empty text.
    if (error.typeId() == QMetaType::QVariantList || error.typeId() == QMetaType::QStringList) {
        const QVariantList list = error.toList();
        if (!list.isEmpty())
            text = list.first().toString();
        if (list.size() > 1)
            trace = list.at(1).toString();
    } else {
        text = error.toString();
    }
    serviceLocator().get<LoggerService>().error(QStringLiteral("Built-in MCP server failed"), text);
    // A receiver of errorOccurred may delete the transport, so no member is used before the guard
    // is checked.
    QPointer<IsolateTransport> self(this);
    Q_EMIT errorOccurred(trace.isEmpty() ? text : text + QLatin1Char('\n') + trace);
    if (self) {
        m_errorText = text;
        close();
    }
}

void IsolateTransport::onWorkerFinished()
{
    // The end of the channel closes the message stream.
    if (!m_closing && !isClosed()) {
        m_started = false;
        stopWorker(false);
        markClosed();
    }
}

void IsolateTransport::stopWorker(bool wait)
{
    // Taken out of the members first, so a repeated call finds null pointers and does nothing.
    IsolatePort* channel = std::exchange(m_channel, nullptr);
    IsolateWorkerThread* worker = std::exchange(m_worker, nullptr);
    m_workerPort = nullptr;
    m_outbox.clear();
    if (channel) {
        channel->unlink();
        channel->disconnect(this);
    }
    if (!worker) {
        delete channel;
        return;
    }
    worker->disconnect(this);
    worker->quit();
    if (wait)
        worker->wait(kWorkerStopMs);
    if (worker->isFinished()) {
        delete channel;
        // A close waiting for the worker hears its end as a call queued on the worker: deleted now,
        // the worker would drop that call and leave the close waiting for good.
        if (m_closeWaiting)
            worker->deleteLater();
        else
            delete worker;
        return;
    }
    // The worker may still send to our port until it has ended: free both only then.
    QObject::connect(worker, &QThread::finished, worker, [worker, channel]() {
        // The worker object is the context of this connection, so the lambda runs on the thread
        // that created it, not on the one ending.
        worker->deleteLater();
        channel->deleteLater();
    });
}

QCoro::Task<> IsolateTransport::close()
{
    m_started = false;
    // The first close does the work; this one returns without waiting for the worker.
    if (m_closing) {
        markClosed();
        co_return;
    }
    m_closing = true;
    markClosed(m_errorText);
    if (m_channel)
        m_channel->unlink();
    QPointer<IsolateWorkerThread> worker = m_worker;
    if (worker) {
        // From here the worker's end is expected, and onWorkerFinished() must not take it for an
        // end of its own.
        worker->disconnect(this);
        worker->quit();
        QPointer<IsolateTransport> self(this);
        // The count is global and goes down even if the transport is deleted during the wait; the
        // flag is a member and is touched after the guard only.
        ++g_closesWaiting;
        m_closeWaiting = true;
        co_await qCoro(worker.data()).waitForFinished(std::chrono::milliseconds(kWorkerStopMs));
        --g_closesWaiting;
        if (!self)
            co_return;
        m_closeWaiting = false;
    }
    // The wait is over already. A worker still running after it is freed by its own finished
    // signal.
    stopWorker(false);
}

}  // namespace zarn::mcp

#include "stdio_transport.h"

#include "async_result.h"
#include "mcp_types.h"

#include <QCoroProcess>
#include <QProcessEnvironment>

namespace zarn::mcp {

namespace {
constexpr int kStartTimeoutMs = 10000;
// After the input closes, the server gets this long to leave on its own before it is terminated,
// and as long again before it is killed.
constexpr int kExitGraceMs = 2000;
}  // namespace

StdioTransport::StdioTransport(StdioTransportSettings settings, QObject* parent)
    : McpTransport(parent), m_settings(std::move(settings))
{
}

StdioTransport::~StdioTransport()
{
    if (m_process && m_process->state() != QProcess::NotRunning) {
        // No child outlives its transport.
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished(1000);
    }
}

qint64 StdioTransport::processId() const
{
    return m_process && m_process->state() != QProcess::NotRunning ? m_process->processId() : 0;
}

QCoro::Task<> StdioTransport::start()
{
    if (m_started || isClosed())
        throw McpStateException(QStringLiteral("Transport already started"));
    m_started = true;

    auto* process = new QProcess(this);
    m_process = process;
    process->setProgram(m_settings.command);
    process->setArguments(m_settings.args);
    if (m_settings.workingDirectory)
        process->setWorkingDirectory(*m_settings.workingDirectory);
    if (m_settings.environment) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (auto it = m_settings.environment->cbegin(); it != m_settings.environment->cend(); ++it)
            environment.insert(it.key(), it.value());
        process->setProcessEnvironment(environment);
    }
    connect(process, &QProcess::readyReadStandardOutput, this, &StdioTransport::readOutput);
    connect(process, &QProcess::readyReadStandardError, this, &StdioTransport::readErrors);

    QPointer<StdioTransport> self(this);
    // Settled by whichever comes first: started, a failure to start, or the time-out.
    AsyncResult<bool> launched;
    connect(process, &QProcess::started, this, [launched]() mutable { launched.resolve(true); });
    connect(process, &QProcess::errorOccurred, this, [launched](QProcess::ProcessError error) mutable {
        if (error == QProcess::FailedToStart)
            launched.resolve(false);
    });
    QTimer::singleShot(kStartTimeoutMs, this, [launched]() mutable { launched.resolve(false); });
    process->start();
    if (process->state() == QProcess::NotRunning)
        launched.resolve(false);
    const bool started = co_await launched.wait();
    if (!self)
        throw McpStateException(QStringLiteral("Transport not started"));
    if (!started) {
        const QString reason = process->errorString();
        m_started = false;
        process->disconnect(this);
        process->kill();
        process->deleteLater();
        m_process = nullptr;
        markClosed();
        throw std::runtime_error(
            QStringLiteral("Failed to start process \"%1\": %2").arg(m_settings.command, reason).toStdString());
    }
    connect(process, &QProcess::finished, this, &StdioTransport::onFinished);
    LoggerService::instance().debug(
        QStringLiteral("Started MCP server process \"%1\" (pid %2)").arg(m_settings.command).arg(process->processId()));
}

QCoro::Task<> StdioTransport::send(Json message)
{
    if (!m_started || isClosed() || !m_process || m_process->state() != QProcess::Running)
        throw McpStateException(QStringLiteral("Transport not started"));
    QByteArray line = QByteArray::fromStdString(message.dump());
    line.append('\n');
    m_process->write(line);
    co_return;
}

QCoro::Task<> StdioTransport::close()
{
    if (m_closing) {
        markClosed();
        co_return;
    }
    m_closing = true;
    m_started = false;
    QPointer<QProcess> process = m_process;
    QPointer<StdioTransport> self(this);
    if (process && process->state() != QProcess::NotRunning) {
        process->disconnect(this);
        connect(process, &QProcess::readyReadStandardError, this, &StdioTransport::readErrors);
        process->closeWriteChannel();
        bool finished = co_await qCoro(process.data()).waitForFinished(kExitGraceMs);
        if (process && !finished) {
            process->terminate();
            finished = co_await qCoro(process.data()).waitForFinished(kExitGraceMs);
        }
        if (process && !finished) {
            process->kill();
            co_await qCoro(process.data()).waitForFinished(kExitGraceMs);
        }
    }
    if (!self)
        co_return;
    if (process) {
        process->disconnect(this);
        process->deleteLater();
    }
    m_process = nullptr;
    markClosed();
}

void StdioTransport::readOutput()
{
    if (!m_process)
        return;
    // Read everything into our own buffer and split lines ourselves: a read may end mid-line.
    m_buffer.append(m_process->readAllStandardOutput());
    QPointer<StdioTransport> self(this);
    qsizetype newline;
    while (self && !isClosed() && (newline = m_buffer.indexOf('\n')) >= 0) {
        const QByteArray line = m_buffer.left(newline).trimmed();
        m_buffer.remove(0, newline + 1);
        if (line.isEmpty())
            continue;
        Json message = Json::parse(line.constBegin(), line.constEnd(), nullptr, false);
        if (message.is_discarded()) {
            Q_EMIT errorOccurred(QStringLiteral("Invalid JSON from server: %1").arg(QString::fromUtf8(line.left(200))));
            continue;
        }
        Q_EMIT messageReceived(message);
    }
}

void StdioTransport::readErrors()
{
    if (!m_process)
        return;
    m_errorBuffer.append(m_process->readAllStandardError());
    qsizetype newline;
    while ((newline = m_errorBuffer.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(m_errorBuffer.left(newline)).trimmed();
        m_errorBuffer.remove(0, newline + 1);
        if (line.isEmpty())
            continue;
        m_lastErrorLine = line.left(300);
        LoggerService::instance().debug(QStringLiteral("[%1 stderr] %2").arg(m_settings.command, line));
    }
}

void StdioTransport::onFinished()
{
    if (m_closing)
        return;
    readOutput();
    readErrors();
    if (!m_process)
        return;
    QString reason = m_process->exitStatus() == QProcess::CrashExit
        ? QStringLiteral("MCP server process \"%1\" crashed").arg(m_settings.command)
        : QStringLiteral("MCP server process \"%1\" exited with code %2").arg(m_settings.command).arg(m_process->exitCode());
    if (!m_lastErrorLine.isEmpty())
        reason += QStringLiteral(": ") + m_lastErrorLine;
    LoggerService::instance().debug(reason);
    m_started = false;
    markClosed(reason);
}

}  // namespace zarn::mcp

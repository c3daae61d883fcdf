#include "stdio_transport.h"

#include "core/services/service_locator.h"
#include "mcp_types.h"
#include "../../platform/process_start_check.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace zarn::mcp {

namespace {
constexpr int kStartTimeoutMs = 10000;
// After its input closes the server gets this long to leave on its own; then the group is
// terminated and gets as long again; then it is killed.
constexpr int kExitGraceMs = 1500;
constexpr int kKillWaitMs = 1000;
// A server whose output ended gets this long to exit and say why before it counts as hung.
constexpr int kOutputEndGraceMs = 500;
// Standard error is only logged: longer lines are cut.
constexpr qsizetype kMaxErrorLine = 64 * 1024;
// Read at most this much per wake-up, so one huge message does not starve the event loop.
constexpr qsizetype kReadPerWake = 4 * 1024 * 1024;

bool isBlank(const char* from, const char* to)
{
    for (; from < to; ++from)
        if (*from != ' ' && *from != '\t' && *from != '\r' && *from != '\n')
            return false;
    return true;
}
}  // namespace

StdioTransport::StdioTransport(StdioTransportSettings settings, QObject* parent)
    : McpTransport(parent), m_settings(std::move(settings))
{
}

StdioTransport::~StdioTransport()
{
    // No child outlives its transport, nor anything it started.
    if (m_launch)
        m_launch->resolve(false);
    if (m_process)
        m_process->disconnect(this);
    if (m_group > 0 && (livingInGroup(m_group) > 0 || (m_process && m_process->state() != QProcess::NotRunning)))
        killGroup(SIGKILL);
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(1000);
    }
    closeOutput();
}

qint64 StdioTransport::processId() const
{
    return m_process && m_process->state() != QProcess::NotRunning ? m_process->processId() : 0;
}

int StdioTransport::livingInGroup(qint64 group)
{
    if (group <= 0)
        return 0;
    int living = 0;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return ::kill(pid_t(-group), 0) == 0 ? 1 : 0;
    while (dirent* entry = ::readdir(proc)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        char path[64];
        std::snprintf(path, sizeof path, "/proc/%s/stat", entry->d_name);
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        char stat[512];
        const ssize_t count = ::read(fd, stat, sizeof stat - 1);
        ::close(fd);
        if (count <= 0)
            continue;
        stat[count] = '\0';
        // "pid (name) state ppid pgrp ...": the name may hold anything, so start after its last ')'.
        const char* close = std::strrchr(stat, ')');
        char state = 0;
        long ppid = 0;
        long pgrp = 0;
        if (!close || std::sscanf(close + 1, " %c %ld %ld", &state, &ppid, &pgrp) != 3)
            continue;
        if (pgrp == group && state != 'Z' && state != 'X')
            ++living;
    }
    ::closedir(proc);
    return living;
}

void StdioTransport::killGroup(int signal)
{
    if (m_group > 0)
        ::kill(pid_t(-m_group), signal);
}

QCoro::Task<> StdioTransport::start()
{
    if (m_started || isClosed())
        throw McpStateException(QStringLiteral("Transport already started"));
    m_started = true;

    std::optional<QProcessEnvironment> environment;
    if (m_settings.environment) {
        environment = QProcessEnvironment::systemEnvironment();
        for (auto it = m_settings.environment->cbegin(); it != m_settings.environment->cend(); ++it)
            environment->insert(it.key(), it.value());
    }
    // A start that cannot succeed is not tried: each failed one costs a descriptor for good.
    if (const QString problem = startFailure(m_settings.command, m_settings.workingDirectory.value_or(QString()), environment);
        !problem.isEmpty()) {
        m_started = false;
        markClosed();
        throw std::runtime_error(QStringLiteral("Failed to start process \"%1\": %2").arg(m_settings.command, problem).toStdString());
    }

    // Standard output comes through a pipe of our own, so that its end is seen even while the
    // process runs on.
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        m_started = false;
        markClosed();
        throw std::runtime_error(QStringLiteral("Failed to start process \"%1\": %2")
                                     .arg(m_settings.command, QString::fromLocal8Bit(std::strerror(errno)))
                                     .toStdString());
    }
    const int writeEnd = fds[1];
    m_outFd = fds[0];
    ::fcntl(m_outFd, F_SETFL, ::fcntl(m_outFd, F_GETFL) | O_NONBLOCK);
    m_outNotifier = new QSocketNotifier(m_outFd, QSocketNotifier::Read, this);
    connect(m_outNotifier, &QSocketNotifier::activated, this, &StdioTransport::readOutput);

    auto* process = new QProcess(this);
    m_process = process;
    process->setProgram(m_settings.command);
    process->setArguments(m_settings.args);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setChildProcessModifier([writeEnd]() {
        // A process group of its own: the server and whatever it starts end together.
        ::setpgid(0, 0);
        ::dup2(writeEnd, STDOUT_FILENO);
    });
    if (m_settings.workingDirectory)
        process->setWorkingDirectory(*m_settings.workingDirectory);
    if (environment)
        process->setProcessEnvironment(*environment);
    connect(process, &QProcess::readyReadStandardError, this, &StdioTransport::readErrors);

    QPointer<StdioTransport> self(this);
    // Settled by whichever comes first: started, a failure to start, the time-out or a close.
    AsyncResult<bool> launched;
    m_launch = launched;
    connect(process, &QProcess::started, this, [launched]() mutable { launched.resolve(true); });
    connect(process, &QProcess::errorOccurred, this, [launched](QProcess::ProcessError error) mutable {
        if (error == QProcess::FailedToStart)
            launched.resolve(false);
    });
    QTimer::singleShot(kStartTimeoutMs, this, [launched]() mutable { launched.resolve(false); });
    process->start();
    ::close(writeEnd);
    if (process->state() == QProcess::NotRunning)
        launched.resolve(false);
    else
        m_group = process->processId();
    const bool started = co_await launched.wait();
    if (!self)
        throw McpStateException(QStringLiteral("Transport not started"));
    m_launch.reset();
    if (!started || m_closing) {
        const QString reason = m_closing ? QStringLiteral("Transport closed") : process->errorString();
        m_started = false;
        process->disconnect(this);
        killGroup(SIGKILL);
        process->kill();
        process->deleteLater();
        m_process = nullptr;
        closeOutput();
        markClosed();
        throw std::runtime_error(
            QStringLiteral("Failed to start process \"%1\": %2").arg(m_settings.command, reason).toStdString());
    }
    connect(process, &QProcess::finished, this, &StdioTransport::onFinished);
    serviceLocator().get<LoggerService>().debug(
        QStringLiteral("Started MCP server process \"%1\" (pid %2)").arg(m_settings.command).arg(process->processId()));
}

QCoro::Task<> StdioTransport::send(Json message)
{
    if (!m_started || isClosed() || m_closing || !m_process || m_process->state() != QProcess::Running)
        throw McpStateException(QStringLiteral("Transport not started"));
    QByteArray line = QByteArray::fromStdString(message.dump());
    line.append('\n');
    m_process->write(line);
    co_return;
}

QCoro::Task<bool> StdioTransport::waitForGroupEnd(int timeoutMs)
{
    QPointer<StdioTransport> self(this);
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const bool childGone = !m_process || m_process->state() == QProcess::NotRunning;
        if (childGone && livingInGroup(m_group) == 0)
            co_return true;
        if (waited.elapsed() >= timeoutMs)
            co_return false;
        co_await QCoro::sleepFor(std::chrono::milliseconds(25));
        if (!self)
            co_return true;
    }
}

QCoro::Task<> StdioTransport::close()
{
    if (m_closing) {
        // A second close waits for the first one.
        if (m_closeDone) {
            AsyncResult<Done> done = *m_closeDone;
            co_await done.wait();
        }
        co_return;
    }
    m_closing = true;
    m_started = false;
    AsyncResult<Done> closeDone;
    m_closeDone = closeDone;
    if (m_launch)
        m_launch->resolve(false);
    QPointer<StdioTransport> self(this);
    if (m_process) {
        m_process->disconnect(this);
        connect(m_process, &QProcess::readyReadStandardError, this, &StdioTransport::readErrors);
        if (m_process->state() != QProcess::NotRunning)
            m_process->closeWriteChannel();
    }
    // End of input first; then SIGTERM to the whole group; then SIGKILL.
    bool ended = co_await waitForGroupEnd(kExitGraceMs);
    if (self && !ended) {
        killGroup(SIGTERM);
        ended = co_await waitForGroupEnd(kExitGraceMs);
    }
    if (self && !ended) {
        serviceLocator().get<LoggerService>().debug(QStringLiteral("MCP server \"%1\" ignored SIGTERM; killing it").arg(m_settings.command));
        killGroup(SIGKILL);
        if (m_process)
            m_process->kill();
        ended = co_await waitForGroupEnd(kKillWaitMs);
    }
    closeDone.resolve(Done{});
    if (!self)
        co_return;
    if (m_process) {
        m_process->disconnect(this);
        m_process->deleteLater();
    }
    m_process = nullptr;
    closeOutput();
    markClosed();
}

void StdioTransport::closeOutput()
{
    if (m_outNotifier) {
        m_outNotifier->setEnabled(false);
        m_outNotifier->deleteLater();
        m_outNotifier = nullptr;
    }
    if (m_outFd >= 0) {
        ::close(m_outFd);
        m_outFd = -1;
    }
}

void StdioTransport::readOutput()
{
    // Not again from inside a handler of this very read (a nested event loop).
    if (m_outFd < 0 || m_reading)
        return;
    m_reading = true;
    QPointer<StdioTransport> self(this);
    readLines();
    if (self)
        m_reading = false;
}

void StdioTransport::readLines()
{
    bool ended = false;
    qsizetype taken = 0;
    char chunk[65536];
    while (taken < kReadPerWake) {
        const ssize_t count = ::read(m_outFd, chunk, sizeof chunk);
        if (count > 0) {
            m_buffer.append(chunk, count);
            taken += count;
        } else if (count == 0) {
            ended = true;
            break;
        } else if (errno != EINTR) {
            break;  // EAGAIN: all there is for now
        }
    }

    // Split lines ourselves, looking at each byte once: a read may end mid-line.
    QPointer<StdioTransport> self(this);
    if (m_outNotifier)
        m_outNotifier->setEnabled(false);  // no nested read while handlers run
    qsizetype start = 0;
    while (!isClosed()) {
        const char* data = m_buffer.constData();
        const char* newline =
            static_cast<const char*>(std::memchr(data + m_scanned, '\n', size_t(m_buffer.size() - m_scanned)));
        if (!newline) {
            m_scanned = m_buffer.size();
            break;
        }
        const char* begin = data + start;
        start = m_scanned = newline - data + 1;
        // A whole line can arrive in one read (a busy loop lets the pipe fill): the bound holds for it too.
        if (newline - begin > m_settings.maxMessageBytes) {
            m_buffer.clear();
            m_scanned = 0;
            closeOutput();
            failConnection(tooLargeMessageText());
            return;
        }
        if (isBlank(begin, newline))
            continue;
        Json message = Json::parse(begin, newline, nullptr, false);
        if (message.is_discarded())
            Q_EMIT errorOccurred(QStringLiteral("Invalid JSON from server: %1")
                                     .arg(QString::fromUtf8(begin, std::min<qsizetype>(200, newline - begin))));
        else
            deliverParsed(message);
        if (!self)
            return;
    }
    if (isClosed())
        return;
    if (start > 0) {
        m_buffer.remove(0, start);
        m_scanned -= start;
    }
    if (m_buffer.size() > m_settings.maxMessageBytes) {
        m_buffer.clear();
        m_scanned = 0;
        closeOutput();
        failConnection(tooLargeMessageText());
        return;
    }
    if (m_outNotifier)
        m_outNotifier->setEnabled(true);
    if (ended)
        onOutputEnded();
}

void StdioTransport::onOutputEnded()
{
    closeOutput();
    if (m_closing || isClosed())
        return;
    // Usually the process is on its way out; when it runs on without an output, it is of no use.
    QTimer::singleShot(kOutputEndGraceMs, this, [this]() {
        if (m_closing || isClosed() || !m_process || m_process->state() == QProcess::NotRunning)
            return;
        failConnection(QStringLiteral("MCP server process \"%1\" closed its output").arg(m_settings.command));
    });
}

void StdioTransport::readErrors()
{
    if (!m_process)
        return;
    m_errorBuffer.append(m_process->readAllStandardError());
    qsizetype start = 0;
    qsizetype newline;
    while ((newline = m_errorBuffer.indexOf('\n', start)) >= 0) {
        const QString line = QString::fromUtf8(m_errorBuffer.constData() + start, newline - start).trimmed();
        start = newline + 1;
        if (line.isEmpty())
            continue;
        m_lastErrorLine = line.left(300);
        serviceLocator().get<LoggerService>().debug(QStringLiteral("[%1 stderr] %2").arg(m_settings.command, line.left(kMaxErrorLine)));
    }
    m_errorBuffer.remove(0, start);
    // A line without end is logged in parts rather than kept whole.
    if (m_errorBuffer.size() > kMaxErrorLine) {
        serviceLocator().get<LoggerService>().debug(QStringLiteral("[%1 stderr] %2").arg(m_settings.command, QString::fromUtf8(m_errorBuffer.left(kMaxErrorLine))));
        m_errorBuffer.clear();
    }
}

void StdioTransport::onFinished()
{
    if (m_closing)
        return;
    readOutput();
    readErrors();
    if (!m_process || isClosed())
        return;
    QString reason = m_process->exitStatus() == QProcess::CrashExit
        ? QStringLiteral("MCP server process \"%1\" crashed").arg(m_settings.command)
        : QStringLiteral("MCP server process \"%1\" exited with code %2").arg(m_settings.command).arg(m_process->exitCode());
    if (!m_lastErrorLine.isEmpty())
        reason += QStringLiteral(": ") + m_lastErrorLine;
    serviceLocator().get<LoggerService>().debug(reason);
    m_started = false;
    markClosed(reason);
}

}  // namespace zarn::mcp

#include "linux_process_runner.h"
#include "process_start_check.h"

#include <QProcess>
#include <QTimer>
#include <coroutine>
#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace zarn {

namespace {
// How long a kill waits for the child to be reaped.
constexpr int kReapMs = 3000;
}  // namespace

struct LinuxProcessRunner::Child {
    QProcess* process = nullptr;
    std::coroutine_handle<> waiter;
    bool ended = false;
    bool failedToStart = false;
    bool killed = false;
    bool timedOut = false;
    qint64 pid = 0;
    qint64 outputLimit = 0;
    ProcessResult output;

    // Reads what arrived; with a limit, keeps the first bytes of each stream and drops the rest, so
    // a command that prints without end holds no more than that.
    void drain(QProcess::ProcessChannel channel)
    {
        process->setReadChannel(channel);
        QByteArray& kept = channel == QProcess::StandardOutput ? output.standardOutput : output.standardError;
        bool& cut = channel == QProcess::StandardOutput ? output.standardOutputCut : output.standardErrorCut;
        const QByteArray bytes = process->readAll();
        if (outputLimit <= 0) {
            kept += bytes;
            return;
        }
        const qint64 room = outputLimit - kept.size();
        if (bytes.size() > room) {
            kept += bytes.left(qMax<qint64>(room, 0));
            cut = true;
        } else {
            kept += bytes;
        }
    }

    void end()
    {
        if (ended)
            return;
        ended = true;
        if (waiter)
            std::exchange(waiter, {}).resume();
    }

    void killGroup()
    {
        killed = true;
        if (pid > 0)
            ::kill(static_cast<pid_t>(-pid), SIGKILL);
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            // Reaps the child; its finished signal resumes the waiting run.
            process->waitForFinished(kReapMs);
        }
    }
};

namespace {

// Suspends a run until its child has ended or failed to start. It holds a plain pointer (the run keeps
// the child alive): GCC 12 can destroy a co_await operand's temporaries twice, which would release a
// shared pointer held here one time too many.
struct ChildEnd {
    LinuxProcessRunner::Child* child;
    bool await_ready() const noexcept { return child->ended; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { child->waiter = handle; }
    void await_resume() const noexcept {}
};

}  // namespace

LinuxProcessRunner::~LinuxProcessRunner()
{
    killAll();
    // A child that could not be reaped in time: its run is never resumed; free the process anyway.
    for (const auto& child : m_running) {
        child->process->disconnect();
        delete child->process;
    }
}

QCoro::Task<ProcessResult> LinuxProcessRunner::run(ProcessRequest request)
{
    // A start that cannot succeed is not tried: each failed one costs a descriptor for good.
    if (const QString problem = startFailure(request.program, request.workingDirectory, request.environment); !problem.isEmpty())
        throw ProcessFailure(problem.toStdString());
    auto child = std::make_shared<Child>();
    auto* process = new QProcess();
    child->process = process;
    process->setProgram(request.program);
    process->setArguments(request.arguments);
    if (!request.workingDirectory.isEmpty())
        process->setWorkingDirectory(request.workingDirectory);
    if (request.environment)
        process->setProcessEnvironment(*request.environment);
    // A group of its own: killing the group also ends what the child started.
    process->setChildProcessModifier([] { ::setpgid(0, 0); });
    child->outputLimit = request.outputLimit;
    QObject::connect(process, &QProcess::started, process, [child]() { child->pid = child->process->processId(); });
    QObject::connect(process, &QProcess::readyReadStandardOutput, process, [child]() { child->drain(QProcess::StandardOutput); });
    QObject::connect(process, &QProcess::readyReadStandardError, process, [child]() { child->drain(QProcess::StandardError); });
    QObject::connect(process, &QProcess::finished, process, [child]() {
        child->drain(QProcess::StandardOutput);
        child->drain(QProcess::StandardError);
        // What the command left running in its group (a shell's background job) ends with it. The
        // group's number cannot be taken by another process while any member lives.
        if (child->pid > 0)
            ::kill(static_cast<pid_t>(-child->pid), SIGKILL);
        child->end();
    });
    if (request.timeoutMs > 0) {
        auto* timer = new QTimer(process);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, process, [child]() {
            if (child->ended)
                return;
            child->timedOut = true;
            child->killGroup();
        });
        timer->start(request.timeoutMs);
    }
    QObject::connect(process, &QProcess::errorOccurred, process, [child](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            child->failedToStart = true;
            child->end();
        }
    });
    m_running.push_back(child);
    process->start(QIODevice::ReadWrite);
    if (!child->ended) {
        if (!request.standardInput.isEmpty())
            process->write(request.standardInput);
        process->closeWriteChannel();
    }
    co_await ChildEnd{child.get()};

    m_running.remove(child);
    process->disconnect();
    process->deleteLater();
    if (child->failedToStart)
        throw ProcessFailure(process->errorString().toStdString());
    if (child->timedOut)
        throw ProcessFailure(QStringLiteral("The command was stopped after %1 s without finishing")
                                 .arg(request.timeoutMs / 1000.0)
                                 .toStdString());
    if (child->killed)
        throw ProcessFailure("The process was stopped because its connection closed");
    ProcessResult result = std::move(child->output);
    result.exitCode = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
    co_return result;
}

void LinuxProcessRunner::killAll()
{
    // A killed run resumes and leaves the list: work on a copy.
    const std::list<std::shared_ptr<Child>> running = m_running;
    for (const auto& child : running)
        if (!child->ended)
            child->killGroup();
}

}  // namespace zarn

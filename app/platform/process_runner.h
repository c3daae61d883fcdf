#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QProcessEnvironment>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace zarn {

// One child program to run.
struct ProcessRequest {
    QString program;
    QStringList arguments;
    // Empty: the application's current folder.
    QString workingDirectory;
    // None: the application's own environment.
    std::optional<QProcessEnvironment> environment;
    // Written to the child's standard input, which is then closed.
    QByteArray standardInput;
    // 0: none. Past it the child is killed with what it started and the run fails.
    int timeoutMs = 0;
    // 0: none. Each output stream keeps at most this many bytes; the rest is read and dropped.
    qint64 outputLimit = 0;
};

struct ProcessResult {
    // A child ended by a signal counts as exit code -1.
    int exitCode = 0;
    QByteArray standardOutput;
    QByteArray standardError;
    // The stream reached the request's output limit: what followed was dropped.
    bool standardOutputCut = false;
    bool standardErrorCut = false;
};

// A run that produced no result: the program could not be started, or it was killed.
class ProcessFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Runs child programs for one owner, typically one server connection. Every child still running
// when the runner is killed or destroyed is killed with the processes it started, so nothing a
// connection started outlives it. Implementations: LinuxProcessRunner and the tests' fake.
class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;

    // Runs one program to its end and collects both output streams; what the program left running in
    // its process group is ended with it. Throws ProcessFailure when the program cannot be started,
    // outlives its time-out or is killed before it ends.
    virtual QCoro::Task<ProcessResult> run(ProcessRequest request) = 0;
    // Kills every child still running; their runs fail with ProcessFailure.
    virtual void killAll() = 0;
    // Children still running.
    virtual int runningCount() const = 0;
};

// Makes the runner of a new owner (on the thread that will use it).
using ProcessRunnerFactory = std::function<std::unique_ptr<ProcessRunner>()>;

}  // namespace zarn

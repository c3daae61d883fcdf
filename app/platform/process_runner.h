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
};

struct ProcessResult {
    // A child ended by a signal counts as exit code -1.
    int exitCode = 0;
    QByteArray standardOutput;
    QByteArray standardError;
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

    // Runs one program to its end and collects both output streams. Throws ProcessFailure when the
    // program cannot be started or is killed before it ends.
    virtual QCoro::Task<ProcessResult> run(ProcessRequest request) = 0;
    // Kills every child still running; their runs fail with ProcessFailure.
    virtual void killAll() = 0;
    // Children still running.
    virtual int runningCount() const = 0;
};

// Makes the runner of a new owner (on the thread that will use it).
using ProcessRunnerFactory = std::function<std::unique_ptr<ProcessRunner>()>;

}  // namespace zarn

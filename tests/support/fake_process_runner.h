/*
 * Replays process outcomes and machine facts from memory, so code under test starts no program. A
 * test queues results or start failures in a script, then hands that script to a runner or a
 * factory. A run stores its request, takes the oldest outcome and either returns or throws it. The
 * script's mutex guards both lists.
 */
#pragma once

#include "platform/process_runner.h"
#include "platform/system_info.h"

#include <QMutex>
#include <deque>
#include <variant>

namespace zarn::test {

// Records the programs a server asks to run and replays recorded outputs (of Windows tools, for
// instance), in order. Shared between the test and the runner, which may live on a worker thread.
struct FakeProcessScript {
    // A result, or the text of a failure to start.
    using Outcome = std::variant<ProcessResult, QString>;

    void add(int exitCode, const QByteArray& standardOutput, const QByteArray& standardError = {})
    {
        QMutexLocker lock(&mutex);
        outcomes.push_back(ProcessResult{exitCode, standardOutput, standardError});
    }
    void addStartFailure(const QString& text)
    {
        QMutexLocker lock(&mutex);
        outcomes.push_back(text);
    }
    // Returns a copy made under the lock, so a test can walk it while a runner on another thread
    // goes on recording.
    std::vector<ProcessRequest> calls() const
    {
        QMutexLocker lock(&mutex);
        return recorded;
    }

    mutable QMutex mutex;
    std::deque<Outcome> outcomes;
    std::vector<ProcessRequest> recorded;
};

class FakeProcessRunner : public ProcessRunner {
public:
    explicit FakeProcessRunner(std::shared_ptr<FakeProcessScript> script) : m_script(std::move(script)) {}

    // Runners made by the returned function all share one script: their requests land in one list
    // and they draw on one queue, whichever runner asks first.
    static ProcessRunnerFactory factory(std::shared_ptr<FakeProcessScript> script)
    {
        return [script] { return std::make_unique<FakeProcessRunner>(script); };
    }

    QCoro::Task<ProcessResult> run(ProcessRequest request) override
    {
        // Stays in place when the queue is empty, so a run without a scripted outcome returns a
        // default ProcessResult instead of failing.
        FakeProcessScript::Outcome outcome = ProcessResult{};
        {
            // Recording and taking happen under one lock, so the nth request gets the nth outcome
            // even when runs overlap. After add(0, "a") and addStartFailure("b"), the first run
            // returns "a", the second throws "b" and the third gets the default.
            QMutexLocker lock(&m_script->mutex);
            m_script->recorded.push_back(request);
            if (!m_script->outcomes.empty()) {
                outcome = m_script->outcomes.front();
                m_script->outcomes.pop_front();
            }
        }
        if (const QString* failure = std::get_if<QString>(&outcome))
            throw ProcessFailure(failure->toStdString());
        co_return std::get<ProcessResult>(outcome);
    }
    // run() never suspends, so no process is left to kill or count.
    void killAll() override {}
    int runningCount() const override { return 0; }

private:
    std::shared_ptr<FakeProcessScript> m_script;
};

// Fixed machine facts; memory() throws `memoryFailure` when it is set.
class FakeSystemInfo : public SystemInfo {
public:
    QString platform = QStringLiteral("windows");
    QString version = QStringLiteral("\"Windows 10 Pro\" 10.0 (Build 19045)");
    QString arch = QStringLiteral("X86_64");
    QString kernel = QStringLiteral("Windows_NT");
    QString kernelRelease = QStringLiteral("10.0.19045");
    int cores = 8;
    // Exactly 16 GiB, and one byte less than 5 GiB: whole GiB rounded down give 4, rounded to
    // nearest 5.
    MemoryFigures figures{17179869184ULL, 5368709119ULL};
    QString memoryFailure;

    QString platformName() const override { return platform; }
    QString osVersion() const override { return version; }
    QString architecture() const override { return arch; }
    QString kernelName() const override { return kernel; }
    QString kernelVersion() const override { return kernelRelease; }
    int logicalProcessors() const override { return cores; }
    MemoryFigures memory() const override
    {
        if (!memoryFailure.isEmpty())
            throw std::runtime_error(memoryFailure.toStdString());
        return figures;
    }
};

}  // namespace zarn::test

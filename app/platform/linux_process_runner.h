#pragma once

#include "process_runner.h"

#include <list>

class QProcess;

namespace zarn {

// Runs children with QProcess on the calling thread's event loop. Each child leads a process group
// of its own, so a kill reaches whatever it started too (a shell's background jobs, for instance).
class LinuxProcessRunner : public ProcessRunner {
public:
    LinuxProcessRunner() = default;
    ~LinuxProcessRunner() override;
    LinuxProcessRunner(const LinuxProcessRunner&) = delete;
    LinuxProcessRunner& operator=(const LinuxProcessRunner&) = delete;

    QCoro::Task<ProcessResult> run(ProcessRequest request) override;
    void killAll() override;
    int runningCount() const override { return static_cast<int>(m_running.size()); }

    struct Child;

private:
    std::list<std::shared_ptr<Child>> m_running;
};

}  // namespace zarn

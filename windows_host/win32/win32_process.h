#pragma once

#include "core/run_host.h"

#include <functional>
#include <string>

namespace zarn::host {

// The process on Windows: console, COM on the main thread, the command line, the message loop.
class Win32HostProcess : public HostProcess {
public:
    // `resynchroniseEngineOutput`: makes the engine write to the new standard handles of a console
    // opened later (none for an engine that writes through the C runtime).
    explicit Win32HostProcess(std::function<void()> resynchroniseEngineOutput = {});

    bool attachParentConsole() override;
    bool debuggerPresent() override;
    void openDebugConsole() override;
    bool initializeCom() override;
    void uninitializeCom() override;
    std::optional<std::vector<std::u16string>> splitCommandLine() override;
    std::string toUtf8(std::u16string_view text) override;
    void runMessageLoop() override;

    // Tests split a command line of their own.
    void setCommandLine(std::wstring commandLine) { m_commandLine = std::move(commandLine); }

private:
    std::function<void()> m_resynchronise;
    std::wstring m_commandLine;  // empty: the process's own
};

}  // namespace zarn::host

#pragma once

#include "host_window.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarn::host {

// What the process itself gives the host: its console, COM, its command line, its message loop.
class HostProcess {
public:
    virtual ~HostProcess() = default;

    // Output goes to the parent's console when there is one.
    virtual bool attachParentConsole() = 0;
    virtual bool debuggerPresent() = 0;
    // A console of the process's own (started under a debugger).
    virtual void openDebugConsole() = 0;
    // True when COM is initialised on this thread (and must be uninitialised again).
    virtual bool initializeCom() = 0;
    virtual void uninitializeCom() = 0;
    // Every argument of the command line, the program path first; nothing when it cannot be split.
    virtual std::optional<std::vector<std::u16string>> splitCommandLine() = 0;
    virtual std::string toUtf8(std::u16string_view text) = 0;
    // Runs until the quit message.
    virtual void runMessageLoop() = 0;
};

struct HostSettings {
    std::u16string dataRoot = u"data";
    ProjectLayout layout;
    std::string title = "ZARN";
    Point origin{10, 10};
    Size size{1280, 720};
};

// The program: console, COM, the engine project with the arguments, the window, the message loop.
// 0 when the window was closed; 1 when the window, the engine or its view could not be made, or the
// engine could not start the application.
int runHost(HostProcess& process, WindowSystem& system, Engine& engine, const HostSettings& settings = {});

}  // namespace zarn::host

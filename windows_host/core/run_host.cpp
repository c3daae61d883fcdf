#include "run_host.h"

namespace zarn::host {

int runHost(HostProcess& process, WindowSystem& system, Engine& engine, const HostSettings& settings)
{
    if (!process.attachParentConsole() && process.debuggerPresent())
        process.openDebugConsole();
    const bool comInitialized = process.initializeCom();

    EngineProject project = makeEngineProject(settings.dataRoot, settings.layout);
    project.entryPointArguments = collectEntryArguments([&process] { return process.splitCommandLine(); },
                                                        [&process](std::u16string_view text) { return process.toUtf8(text); });

    HostWindow window(system, engine, project);
    if (!window.open(settings.title, settings.origin, settings.size))
        return 1;
    // Only now: no quit may be posted while the window is being created.
    window.setExitOnClose(true);
    process.runMessageLoop();
    // COM is given back only when it was taken.
    if (comInitialized)
        process.uninitializeCom();
    return window.engineFailed() ? 1 : 0;
}

}  // namespace zarn::host

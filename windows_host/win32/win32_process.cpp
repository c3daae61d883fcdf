/*
 * Supplies the host with its console, COM, arguments and message loop through Win32 calls. A debug
 * console is opened by redirecting the C streams first and then letting the engine's callback
 * catch up with them. A successful initializeCom must be paired with uninitializeCom on the same
 * thread.
 */
#include "win32_process.h"

#include "win32_text.h"

#include <cstdio>
#include <io.h>
#include <iostream>
#include <objbase.h>
#include <shellapi.h>
#include <windows.h>

namespace zarn::host {

Win32HostProcess::Win32HostProcess(std::function<void()> resynchroniseEngineOutput)
    : m_resynchronise(std::move(resynchroniseEngineOutput))
{
}

bool Win32HostProcess::attachParentConsole() { return AttachConsole(ATTACH_PARENT_PROCESS) != FALSE; }

bool Win32HostProcess::debuggerPresent() { return IsDebuggerPresent() != FALSE; }

void Win32HostProcess::openDebugConsole()
{
    // This fails when the process already has a console; the streams are then left alone.
    if (!AllocConsole())
        return;
    FILE* unused = nullptr;
    if (freopen_s(&unused, "CONOUT$", "w", stdout) != 0) {
        // Standard output stays as it was.
    }
    // If stderr cannot be reopened, descriptor 2 is made a copy of stdout's.
    if (freopen_s(&unused, "CONOUT$", "w", stderr) != 0)
        _dup2(_fileno(stdout), 2);
    std::ios::sync_with_stdio(true);
    if (m_resynchronise)
        m_resynchronise();
}

// S_FALSE, meaning COM was already initialised on this thread, also counts as success and also
// needs its CoUninitialize.
bool Win32HostProcess::initializeCom() { return SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)); }

void Win32HostProcess::uninitializeCom() { CoUninitialize(); }

std::optional<std::vector<std::u16string>> Win32HostProcess::splitCommandLine()
{
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(m_commandLine.empty() ? GetCommandLineW() : m_commandLine.c_str(), &count);
    if (!arguments)
        return std::nullopt;
    std::vector<std::u16string> result;
    for (int i = 0; i < count; ++i) {
        const std::wstring_view argument(arguments[i]);
        result.emplace_back(argument.begin(), argument.end());
    }
    // The array and its strings are one allocation, freed once and only after the copies are made.
    LocalFree(arguments);
    return result;
}

std::string Win32HostProcess::toUtf8(std::u16string_view text) { return utf8FromUtf16(text); }

void Win32HostProcess::runMessageLoop()
{
    MSG message;
    // GetMessageW returns 0 for WM_QUIT and -1 on an error; testing for more than 0 ends the loop
    // on both.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

}  // namespace zarn::host

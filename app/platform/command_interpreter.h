#pragma once

#include "process_runner.h"

namespace zarn {

// How this platform runs a command line and its system tools: the command interpreter (cmd.exe /c
// on Windows, /bin/sh -c elsewhere), the process list, ping and ending a process.
class CommandInterpreter {
public:
    enum class Kind { Windows, Posix };

    explicit CommandInterpreter(Kind kind) : m_kind(kind) {}
    // The interpreter of the platform the program runs on.
    static CommandInterpreter forThisPlatform();

    Kind kind() const { return m_kind; }

    // A command through the interpreter, each argument its own argument. On Windows cmd.exe joins
    // them into one command line; the POSIX shell receives them as "$@", so an argument stays one
    // word whatever it contains.
    ProcessRequest command(const QString& command, const QStringList& arguments) const;
    // The process list: tasklist on Windows, ps elsewhere.
    ProcessRequest processList() const;
    // Ping with the Windows default of four echo requests (POSIX ping would never end without -c).
    ProcessRequest ping(const QString& host) const;
    // Ends one process by force: "taskkill /PID <pid> /F" on Windows, "kill -KILL <pid>" elsewhere.
    // Elsewhere a pid below 1 names a group or every process: none is given for it.
    std::optional<ProcessRequest> forceKill(qint64 pid) const;

private:
    Kind m_kind;
};

}  // namespace zarn

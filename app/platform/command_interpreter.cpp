/*
 * Builds process requests without starting them; running one is left to the caller. The kind set
 * at construction picks the Windows or POSIX form at run time, so either form can be built on
 * either platform. forThisPlatform() alone depends on the platform the code is compiled for.
 */
#include "command_interpreter.h"

namespace zarn {

CommandInterpreter CommandInterpreter::forThisPlatform()
{
#ifdef Q_OS_WIN
    return CommandInterpreter(Kind::Windows);
#else
    return CommandInterpreter(Kind::Posix);
#endif
}

ProcessRequest CommandInterpreter::command(const QString& command, const QStringList& arguments) const
{
    ProcessRequest request;
    if (m_kind == Kind::Windows) {
        request.program = QStringLiteral("cmd.exe");
        request.arguments = QStringList{QStringLiteral("/c"), command} + arguments;
        return request;
    }
    request.program = QStringLiteral("/bin/sh");
    if (arguments.isEmpty()) {
        request.arguments = QStringList{QStringLiteral("-c"), command};
        return request;
    }
    // The extra "sh" fills $0, because the shell gives the first word after the script to $0 and
    // leaves it out of "$@". With the command "ls -l" and the argument "my file", the script is ls
    // -l "$@", $0 is "sh" and $1 is "my file".
    request.arguments =
        QStringList{QStringLiteral("-c"), command + QStringLiteral(" \"$@\""), QStringLiteral("sh")} + arguments;
    return request;
}

ProcessRequest CommandInterpreter::processList() const
{
    ProcessRequest request;
    if (m_kind == Kind::Windows) {
        request.program = QStringLiteral("tasklist");
        return request;
    }
    request.program = QStringLiteral("ps");
    request.arguments = QStringList{QStringLiteral("-e"), QStringLiteral("-o"), QStringLiteral("comm,pid,tty,rss")};
    return request;
}

ProcessRequest CommandInterpreter::ping(const QString& host) const
{
    ProcessRequest request;
    request.program = QStringLiteral("ping");
    // The host stays last, after the count option and its value.
    request.arguments = m_kind == Kind::Windows ? QStringList{host} : QStringList{QStringLiteral("-c"), QStringLiteral("4"), host};
    return request;
}

std::optional<ProcessRequest> CommandInterpreter::forceKill(qint64 pid) const
{
    ProcessRequest request;
    if (m_kind == Kind::Windows) {
        request.program = QStringLiteral("taskkill");
        request.arguments = QStringList{QStringLiteral("/PID"), QString::number(pid), QStringLiteral("/F")};
        return request;
    }
    if (pid < 1)
        return std::nullopt;
    request.program = QStringLiteral("kill");
    request.arguments = QStringList{QStringLiteral("-KILL"), QString::number(pid)};
    return request;
}

}  // namespace zarn

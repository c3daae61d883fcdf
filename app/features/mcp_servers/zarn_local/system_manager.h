#pragma once

#include "core/json.h"
#include "platform/command_interpreter.h"
#include "platform/process_runner.h"
#include "platform/system_info.h"

#include <QCoroTask>
#include <memory>

namespace zarn {

// Health figures, commands, the clipboard, the system event log and processes for the local
// assistant server. Failures come back as error texts or false, never as exceptions.
class SystemManager {
public:
    SystemManager(ProcessRunner& runner, CommandInterpreter interpreter, std::shared_ptr<const SystemInfo> info);

    // totalMemory and freeMemory (MB), cores, os, osVersion, arch; a failure adds "error" and keeps
    // what was gathered before it.
    Json getHealth() const;
    // Runs `command` through the command interpreter, each element of `arguments` (a list, or null
    // for none) an argument of its own, in `workingDirectory` (empty: the current folder). The
    // "STDOUT:" and "STDERR:" blocks, or "Command completed with exit code N (No output).".
    QCoro::Task<QString> executeCommand(QString command, Json arguments, QString workingDirectory);
    QCoro::Task<QString> getClipboard();
    // The newest `count` entries of the System event log as PowerShell printed them.
    QCoro::Task<QString> getOsLogs(qint64 count);
    QCoro::Task<bool> killProcess(qint64 pid);
    QCoro::Task<QString> listProcesses();

    static QString clipboardScript();
    static QString osLogsScript(qint64 count);

private:
    ProcessRunner& m_runner;
    CommandInterpreter m_interpreter;
    std::shared_ptr<const SystemInfo> m_info;
};

}  // namespace zarn

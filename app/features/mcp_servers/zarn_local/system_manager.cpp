/*
 * Gathers machine figures and runs commands and scripts as child processes, turning each outcome
 * into a text, a JSON record or a bool. An asynchronous call builds a ProcessRequest, from the
 * command interpreter or from PowerShell, awaits it on the shared runner and decodes what the
 * child printed. Exceptions stop here: in the calls that give a text, the handler notes the
 * message and the last co_return puts it behind a prefix naming the operation.
 */
#include "system_manager.h"

#include "core/errors/exceptions.h"
#include "features/mcp_servers/common/tool_output.h"
#include "power_shell.h"

#include <stdexcept>

namespace zarn {

namespace {
// Call it inside a catch handler, as std::current_exception() is null elsewhere.
QString currentFailure() { return exceptionText(std::current_exception()); }
}  // namespace

// Keeps a reference to the runner, which must outlive this object and its unfinished calls.
SystemManager::SystemManager(ProcessRunner& runner, CommandInterpreter interpreter, std::shared_ptr<const SystemInfo> info)
    : m_runner(runner), m_interpreter(interpreter), m_info(std::move(info))
{
}

Json SystemManager::getHealth() const
{
    // Whole megabytes, the remainder dropped: 8589934592 bytes give 8192.
    constexpr quint64 kMegabyte = 1048576;
    Json record = Json::object();
    try {
        const MemoryFigures memory = m_info->memory();
        record["totalMemory"] = memory.totalBytes / kMegabyte;
        record["freeMemory"] = memory.freeBytes / kMegabyte;
        record["cores"] = m_info->logicalProcessors();
        record["os"] = toStd(m_info->platformName());
        record["osVersion"] = toStd(m_info->osVersion());
        record["arch"] = toStd(m_info->architecture());
    } catch (...) {
        record["error"] = toStd(currentFailure());
    }
    return record;
}

QCoro::Task<QString> SystemManager::executeCommand(QString command, Json arguments, QString workingDirectory)
{
    QString problem;
    try {
        QStringList commandArguments;
        if (arguments.is_array()) {
            for (const Json& item : arguments) {
                // A number or an object is refused, not converted. The throw comes before a
                // process starts and ends up in the "Error executing command: " text.
                if (!item.is_string())
                    throw std::invalid_argument("Every element of \"args\" must be text");
                commandArguments << fromStd(item.get<std::string>());
            }
        }
        ProcessRequest request = boundedCommand(m_interpreter.command(command, commandArguments));
        request.workingDirectory = workingDirectory;
        const ProcessResult result = co_await m_runner.run(std::move(request));
        co_return commandResultText(result);
    } catch (...) {
        problem = currentFailure();
    }
    co_return QStringLiteral("Error executing command: ") + problem;
}

QString SystemManager::clipboardScript() { return QStringLiteral("Get-Clipboard"); }

QString SystemManager::osLogsScript(qint64 count)
{
    // The count is a number, so only digits and perhaps a minus sign enter the script: 20 gives
    // "-Newest 20".
    return QStringLiteral("Get-EventLog -LogName System -Newest %1 | Select-Object TimeGenerated, Source, Message | ConvertTo-Json -Compress")
        .arg(count);
}

QCoro::Task<QString> SystemManager::getClipboard()
{
    QString problem;
    try {
        ProcessRequest request = PowerShell::request(clipboardScript());
        const ProcessResult result = co_await m_runner.run(std::move(request));
        // Trimming drops the line break after the printed text, and with it any outer white space
        // of the clipboard text itself.
        co_return QString::fromLocal8Bit(result.standardOutput).trimmed();
    } catch (...) {
        problem = currentFailure();
    }
    co_return QStringLiteral("Error accessing clipboard: ") + problem;
}

QCoro::Task<QString> SystemManager::getOsLogs(qint64 count)
{
    QString problem;
    try {
        ProcessRequest request = PowerShell::request(osLogsScript(count));
        const ProcessResult result = co_await m_runner.run(std::move(request));
        co_return QString::fromLocal8Bit(result.standardOutput);
    } catch (...) {
        problem = currentFailure();
    }
    co_return QStringLiteral("Error retrieving logs: ") + problem;
}

QCoro::Task<bool> SystemManager::killProcess(qint64 pid)
{
    // Without a request for this pid the answer is false and nothing is started.
    std::optional<ProcessRequest> request = m_interpreter.forceKill(pid);
    if (!request)
        co_return false;
    try {
        const ProcessResult result = co_await m_runner.run(std::move(*request));
        co_return result.exitCode == 0;
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<QString> SystemManager::listProcesses()
{
    QString problem;
    try {
        // Windows runs tasklist through the interpreter, other kinds use its processList()
        // request; the output is passed on unparsed.
        ProcessRequest request = m_interpreter.kind() == CommandInterpreter::Kind::Windows
                                     ? m_interpreter.command(QStringLiteral("tasklist"), {})
                                     : m_interpreter.processList();
        const ProcessResult result = co_await m_runner.run(std::move(request));
        co_return QString::fromLocal8Bit(result.standardOutput);
    } catch (...) {
        problem = currentFailure();
    }
    co_return QStringLiteral("Error listing processes: ") + problem;
}

}  // namespace zarn

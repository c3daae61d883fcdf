/*
 * Lists printers, reads a print queue and clears one by running short PowerShell scripts. Each
 * operation builds its script, wraps it with PowerShell::request, awaits the runner and turns the
 * outcome into list JSON or, for clearing, a plain true. Listing and clearing throw ManagerFailure
 * with the child's error text on a non-zero exit code, while reading a queue ignores the code.
 */
#include "printer_manager.h"

#include "core/mcp/mcp_utils.h"
#include "power_shell.h"

namespace zarn {

using mcp::McpUtils;

// The manager keeps a reference to the runner, so the runner must outlive it.
std::unique_ptr<PrinterManager> PrinterManager::create(ProcessRunner& runner)
{
    return std::make_unique<WindowsPrinterManager>(runner);
}

QString WindowsPrinterManager::listPrintersScript()
{
    return QStringLiteral("Get-Printer | Select-Object Name, PrinterStatus, JobCount, DriverName | ConvertTo-Json -Compress");
}

QString WindowsPrinterManager::getQueueScript(const QString& printerName)
{
    return QStringLiteral("Get-PrintJob -PrinterName ") + PowerShell::quoted(printerName) +
           QStringLiteral(" | Select-Object Id, DocumentName, JobStatus, Owner, SubmittedTime | ConvertTo-Json -Compress");
}

QString WindowsPrinterManager::clearQueueScript(const QString& printerName)
{
    // -Confirm:$false suppresses the confirmation question, which a child started with
    // -NonInteractive could not ask.
    return QStringLiteral("Get-PrintJob -PrinterName ") + PowerShell::quoted(printerName) +
           QStringLiteral(" | Remove-PrintJob -Confirm:$false");
}

QCoro::Task<QString> WindowsPrinterManager::listPrinters()
{
    ProcessRequest request = PowerShell::request(listPrintersScript());
    const ProcessResult result = co_await m_runner.run(std::move(request));
    if (result.exitCode != 0)
        throw ManagerFailure(QStringLiteral("PowerShell Error: ") + QString::fromLocal8Bit(result.standardError));
    // ConvertTo-Json writes a single printer as a bare object, not a list, so the output passes
    // through normalizePsJson first.
    co_return McpUtils::compactJson(McpUtils::normalizePsJson(QString::fromLocal8Bit(result.standardOutput)));
}

QCoro::Task<QString> WindowsPrinterManager::getQueue(QString printerName)
{
    // The exit code is not looked at: an unknown printer lists no jobs.
    ProcessRequest request = PowerShell::request(getQueueScript(printerName));
    const ProcessResult result = co_await m_runner.run(std::move(request));
    co_return McpUtils::compactJson(McpUtils::normalizePsJson(QString::fromLocal8Bit(result.standardOutput)));
}

QCoro::Task<bool> WindowsPrinterManager::clearQueue(QString printerName)
{
    ProcessRequest request = PowerShell::request(clearQueueScript(printerName));
    const ProcessResult result = co_await m_runner.run(std::move(request));
    if (result.exitCode != 0)
        throw ManagerFailure(QStringLiteral("Failed to clear queue: ") + QString::fromLocal8Bit(result.standardError));
    co_return true;
}

}  // namespace zarn

/*
 * Reports firewall profiles, antivirus state and pending software updates as JSON text, each read
 * by a fixed PowerShell script. The three checks share one path: listOf awaits runPS, which has
 * the child run and throws ManagerFailure on a non-zero exit code, then normalizes and compacts
 * the JSON it printed. No caller input enters the scripts, so nothing in them needs quoting.
 */
#include "security_manager.h"

#include "core/mcp/mcp_utils.h"
#include "power_shell.h"

namespace zarn {

using mcp::McpUtils;

std::unique_ptr<SecurityManager> SecurityManager::create(ProcessRunner& runner)
{
    return std::make_unique<WindowsSecurityManager>(runner);
}

QString WindowsSecurityManager::firewallScript()
{
    return QStringLiteral("Get-NetFirewallProfile | Select-Object Name, Enabled | ConvertTo-Json -Compress");
}

QString WindowsSecurityManager::antivirusScript()
{
    return QStringLiteral("Get-MpComputerStatus | Select-Object AMServiceEnabled, RealTimeProtectionEnabled, "
                          "AntivirusSignatureLastUpdated | ConvertTo-Json -Compress");
}

QString WindowsSecurityManager::pendingUpdatesScript()
{
    // An empty search result would pipe nothing into ConvertTo-Json, so the else branch prints an
    // explicit empty list. The query asks only for software not yet installed, which leaves
    // drivers out.
    return QStringLiteral("$Session = New-Object -ComObject Microsoft.Update.Session\n"
                          "$Searcher = $Session.CreateUpdateSearcher()\n"
                          "$Result = $Searcher.Search(\"IsInstalled=0 and Type='Software'\")\n"
                          "$Updates = $Result.Updates | Select-Object Title, MsrcSeverity\n"
                          "if ($Updates) { $Updates | ConvertTo-Json -Compress } else { \"[]\" }\n");
}

QCoro::Task<QString> WindowsSecurityManager::runPS(QString script)
{
    ProcessRequest request = PowerShell::request(script);
    const ProcessResult result = co_await m_runner.run(std::move(request));
    if (result.exitCode != 0)
        throw ManagerFailure(QStringLiteral("PowerShell Error: ") + QString::fromLocal8Bit(result.standardError));
    co_return QString::fromLocal8Bit(result.standardOutput).trimmed();
}

QCoro::Task<QString> WindowsSecurityManager::listOf(QString script)
{
    const QString output = co_await runPS(std::move(script));
    co_return McpUtils::compactJson(McpUtils::normalizePsJson(output));
}

// The checks are plain functions that hand back listOf's task; the script is passed by value, so
// the coroutine owns its text.
QCoro::Task<QString> WindowsSecurityManager::checkFirewall() { return listOf(firewallScript()); }

QCoro::Task<QString> WindowsSecurityManager::checkAntivirus() { return listOf(antivirusScript()); }

QCoro::Task<QString> WindowsSecurityManager::checkPendingUpdates() { return listOf(pendingUpdatesScript()); }

}  // namespace zarn

#pragma once

#include "platform/process_runner.h"

#include <QCoroTask>
#include <memory>

namespace zarn {

// Firewall, antivirus and pending updates for the local assistant server. Each operation gives a
// compact JSON list text and throws ManagerFailure "PowerShell Error: ..." when PowerShell fails.
class SecurityManager {
public:
    virtual ~SecurityManager() = default;

    // The manager of this machine (Windows PowerShell), running its children through `runner`.
    static std::unique_ptr<SecurityManager> create(ProcessRunner& runner);

    virtual QCoro::Task<QString> checkFirewall() = 0;
    virtual QCoro::Task<QString> checkAntivirus() = 0;
    virtual QCoro::Task<QString> checkPendingUpdates() = 0;
};

class WindowsSecurityManager : public SecurityManager {
public:
    explicit WindowsSecurityManager(ProcessRunner& runner) : m_runner(runner) {}

    QCoro::Task<QString> checkFirewall() override;
    QCoro::Task<QString> checkAntivirus() override;
    QCoro::Task<QString> checkPendingUpdates() override;

    static QString firewallScript();
    static QString antivirusScript();
    static QString pendingUpdatesScript();

private:
    // Standard output, trimmed, of a script that ends with exit code 0.
    QCoro::Task<QString> runPS(QString script);
    QCoro::Task<QString> listOf(QString script);

    ProcessRunner& m_runner;
};

}  // namespace zarn

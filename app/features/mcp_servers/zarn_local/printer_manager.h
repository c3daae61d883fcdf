#pragma once

#include "platform/process_runner.h"

#include <QCoroTask>
#include <memory>

namespace zarn {

// Printers and their queues for the local assistant server.
class PrinterManager {
public:
    virtual ~PrinterManager() = default;

    // The manager of this machine (Windows PowerShell's print management), running its children
    // through `runner`.
    static std::unique_ptr<PrinterManager> create(ProcessRunner& runner);

    // Name, status, job count and driver of every printer as compact JSON list text. Throws
    // ManagerFailure "PowerShell Error: ..." when PowerShell fails.
    virtual QCoro::Task<QString> listPrinters() = 0;
    // The jobs waiting in a printer as compact JSON list text; "[]" also for a printer that does not
    // exist. Throws only when PowerShell cannot be started.
    virtual QCoro::Task<QString> getQueue(QString printerName) = 0;
    // Cancels every job of a printer. Throws ManagerFailure "Failed to clear queue: ..." when
    // PowerShell fails.
    virtual QCoro::Task<bool> clearQueue(QString printerName) = 0;
};

class WindowsPrinterManager : public PrinterManager {
public:
    explicit WindowsPrinterManager(ProcessRunner& runner) : m_runner(runner) {}

    QCoro::Task<QString> listPrinters() override;
    QCoro::Task<QString> getQueue(QString printerName) override;
    QCoro::Task<bool> clearQueue(QString printerName) override;

    // The scripts, printer names quoted as PowerShell literals.
    static QString listPrintersScript();
    static QString getQueueScript(const QString& printerName);
    static QString clearQueueScript(const QString& printerName);

private:
    ProcessRunner& m_runner;
};

}  // namespace zarn

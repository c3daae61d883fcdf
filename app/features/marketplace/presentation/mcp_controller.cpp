/*
 * Runs package operations one at a time and turns each outcome into a state and a notice. Every
 * operation passes through begin(), its own work, afterWork() if that succeeded, and finish().
 * Exceptions are caught and carried to finish() as a pointer, so the gate opens again after a
 * failure too.
 */
#include "mcp_controller.h"

#include "core/errors/exceptions.h"
#include "core/services/mcp_installer_service.h"
#include "core/services/mcp_marketplace_service.h"
#include "core/services/mcp_registry_service.h"
#include "core/utils/fire_and_forget.h"

#include <QCoroSignal>

namespace zarn {

McpController::McpController(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_dependencies(std::move(dependencies)), m_gate(std::make_unique<McpOperationGate>())
{
}

McpController::~McpController() = default;

QString McpController::status() const
{
    switch (m_status) {
    case Status::Data: return QStringLiteral("data");
    case Status::Loading: return QStringLiteral("loading");
    case Status::Error: return QStringLiteral("error");
    }
    return QString();
}

// Success is announced only on a change into Data, and an unchanged state with the same text is
// ignored. The notice uses m_error because the parameter has been moved from.
void McpController::publish(Status status, QString error)
{
    const Status previous = m_status;
    if (previous == status && m_error == error)
        return;
    m_status = status;
    m_error = std::move(error);
    Q_EMIT stateChanged();
    if (status == Status::Error)
        Q_EMIT notice(QStringLiteral("Error: ") + m_error, true);
    else if (status == Status::Data && previous != Status::Data)
        Q_EMIT notice(QStringLiteral("Operation successful"), false);
}

// Counted before waiting, so queued operations show as loading. The wait is a loop because one
// release wakes all waiters: with B and C waiting, B sets busy and C finds it set and waits again.
QCoro::Task<> McpController::begin()
{
    ++m_pending;
    publish(Status::Loading, QString());
    McpOperationGate* gate = m_gate.get();
    while (gate->busy)
        co_await qCoro(gate, &McpOperationGate::released);
    gate->busy = true;
}

// Runs with the gate still held. The reload is awaited, so its failure becomes the operation's
// failure.
QCoro::Task<> McpController::afterWork()
{
    if (m_dependencies.invalidateInstalled)
        m_dependencies.invalidateInstalled();
    co_await m_dependencies.registry().reloadActiveServers();
}

// Call once for each begin(). Busy is cleared before the signal, or woken waiters would wait
// again. With two pending, the first publishes its outcome and notice, then Loading returns for
// the second.
void McpController::finish(std::exception_ptr failure)
{
    m_gate->busy = false;
    Q_EMIT m_gate->released();
    --m_pending;
    if (failure)
        publish(Status::Error, exceptionText(failure));
    else
        publish(Status::Data, QString());
    // Another operation is still queued: the screen goes on showing work in progress.
    if (m_pending > 0)
        publish(Status::Loading, QString());
}

QCoro::Task<> McpController::installPackage(QString archivePath)
{
    co_await begin();
    std::exception_ptr failure;
    try {
        co_await m_dependencies.installer().installPackage(archivePath);
        co_await afterWork();
    } catch (...) {
        failure = std::current_exception();
    }
    finish(failure);
}

QCoro::Task<> McpController::installPackageFromUrl(QString id, QString url, std::optional<qint64> declaredSize)
{
    co_await begin();
    std::exception_ptr failure;
    // Declared outside the try block so the download can be discarded after a failed install as
    // well; it stays empty if the download itself failed.
    QString archive;
    try {
        archive = co_await m_dependencies.marketplace().downloadPackage(id, url, declaredSize);
        std::optional<QString> expected = id;
        co_await m_dependencies.installer().installPackage(archive, expected);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!archive.isEmpty())
        McpMarketplaceService::discardDownload(archive);
    if (!failure) {
        try {
            co_await afterWork();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    finish(failure);
}

QCoro::Task<> McpController::uninstallPackage(QString id)
{
    co_await begin();
    std::exception_ptr failure;
    try {
        co_await m_dependencies.installer().uninstallPackage(id);
        co_await afterWork();
    } catch (...) {
        failure = std::current_exception();
    }
    finish(failure);
}

// Nobody awaits this task, so a failure shows only through the state and the notice.
void McpController::startUninstall(const QString& id) { fireAndForget(uninstallPackage(id)); }

}  // namespace zarn

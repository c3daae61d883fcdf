/*
 * Sends Qt's critical messages and errors passed in by callers down one path: log, store in the
 * history, then signal. The process-wide message handler finds the service through the registry,
 * so the service must be registered there before a critical message arrives.
 */
#include "error_handler_service.h"

#include "../errors/exceptions.h"
#include "../logging/logger_service.h"
#include "service_locator.h"

#include <QtGlobal>

namespace zarn {

namespace {

// Kept outside the class because Qt's handler is a plain function with no object to hold it.
QtMessageHandler g_previousHandler = nullptr;

// Qt's critical messages are the framework's own error reports; everything else keeps its usual way.
void frameworkMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtCriticalMsg) {
        serviceLocator().get<ErrorHandlerService>().handleFrameworkError(message);
        return;
    }
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

}  // namespace

ErrorHandlerService::ErrorHandlerService() = default;

void ErrorHandlerService::initialize()
{
    m_logger = &serviceLocator().get<LoggerService>();
    g_previousHandler = qInstallMessageHandler(frameworkMessageHandler);
}

void ErrorHandlerService::initialize(LoggerService& logger) { m_logger = &logger; }

LoggerService& ErrorHandlerService::logger() const { return m_logger ? *m_logger : serviceLocator().get<LoggerService>(); }

void ErrorHandlerService::handleFrameworkError(const QString& error)
{
    logger().error(QString::fromLatin1(kFrameworkPrefix) + error, error);
    add(error);
}

void ErrorHandlerService::handlePlatformError(std::exception_ptr error) { handlePlatformError(exceptionText(error)); }

void ErrorHandlerService::handlePlatformError(const QString& error)
{
    logger().error(QStringLiteral("Platform Error: ") + error, error);
    add(error);
}

void ErrorHandlerService::add(const QString& message)
{
    // With a limit of 50, the 51st error pushes out the oldest. The signal follows the trimming,
    // so a directly connected slot sees the new error first in the history.
    m_history.prepend(AppError{message});
    while (m_history.size() > kHistoryLimit)
        m_history.removeLast();
    Q_EMIT errorCaptured(message);
}

}  // namespace zarn

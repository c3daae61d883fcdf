#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <exception>

namespace zarn {

class LoggerService;

struct AppError {
    QString message;
    bool operator==(const AppError&) const = default;
};

// Catches what nothing else caught: errors the UI framework reports and uncaught errors of
// asynchronous work. It logs them and keeps a short history, newest first.
class ErrorHandlerService : public QObject {
    Q_OBJECT
public:
    static constexpr int kHistoryLimit = 50;
    static constexpr const char* kFrameworkPrefix = "UI Framework Error: ";

    ErrorHandlerService();

    // Takes the logger from the service registry and installs the hooks.
    void initialize();
    // For tests and workers: a logger of one's own, no process-wide hooks.
    void initialize(LoggerService& logger);

    void handleFrameworkError(const QString& error);
    void handlePlatformError(std::exception_ptr error);
    void handlePlatformError(const QString& error);

    const QList<AppError>& history() const { return m_history; }
    void clearHistory() { m_history.clear(); }

Q_SIGNALS:
    void errorCaptured(const QString& message);

private:
    void add(const QString& message);
    LoggerService& logger() const;

    LoggerService* m_logger = nullptr;
    QList<AppError> m_history;
};

}  // namespace zarn

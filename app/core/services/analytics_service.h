#pragma once

#include "../json.h"

#include <QCoroTask>
#include <QString>
#include <optional>

namespace zarn {

class EnvironmentService;
class LoggerService;

// A few usage events, written only to the application's own log and only when the environment file
// switches analytics on ("ENABLE_ANALYTICS"). No event leaves the application.
class AnalyticsService {
public:
    AnalyticsService(LoggerService& logger, EnvironmentService& environment);

    QCoro::Task<> init();
    bool isInitialized() const { return m_initialized; }

    void logEvent(const QString& name, const std::optional<Json>& parameters = std::nullopt);
    void logAppOpen();
    void logMcpConnection(bool success);
    void logApiKeyAdded(const QString& provider);

private:
    bool enabled() const;

    LoggerService& m_logger;
    EnvironmentService& m_environment;
    bool m_initialized = false;
};

}  // namespace zarn

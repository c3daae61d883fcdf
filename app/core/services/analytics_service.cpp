/*
 * Writes usage events to the application's log while analytics is switched on. init must run first
 * and find it on, otherwise the events are dropped; the named event methods all go through
 * logEvent, which makes that decision.
 */
#include "analytics_service.h"

#include "../logging/logger_service.h"
#include "environment_service.h"

namespace zarn {

AnalyticsService::AnalyticsService(LoggerService& logger, EnvironmentService& environment)
    : m_logger(logger), m_environment(environment)
{
}

bool AnalyticsService::enabled() const
{
    // Analytics never fails: an environment that cannot be read means "off".
    try {
        return m_environment.enableAnalytics();
    } catch (...) {
        return false;
    }
}

QCoro::Task<> AnalyticsService::init()
{
    if (enabled()) {
        m_initialized = true;
        m_logger.info(QStringLiteral("Analytics initialized"));
    } else {
        m_logger.info(QStringLiteral("Analytics disabled"));
    }
    co_return;
}

void AnalyticsService::logEvent(const QString& name, const std::optional<Json>& parameters)
{
    // The setting is asked again for each event, so switching it off takes effect without another
    // init. Switching it on later does not, because m_initialized is set only by init.
    if (!m_initialized || !enabled())
        return;
    m_logger.debug(QStringLiteral("Analytics event: ") + name, parameters);
}

void AnalyticsService::logAppOpen() { logEvent(QStringLiteral("app_open")); }

void AnalyticsService::logMcpConnection(bool success)
{
    Json parameters = Json::object();
    parameters["success"] = success;
    logEvent(QStringLiteral("mcp_connection"), parameters);
}

void AnalyticsService::logApiKeyAdded(const QString& provider)
{
    Json parameters = Json::object();
    parameters["provider"] = provider.toStdString();
    logEvent(QStringLiteral("api_key_added"), parameters);
}

}  // namespace zarn

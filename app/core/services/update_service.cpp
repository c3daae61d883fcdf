/*
 * Points the platform's updater at the backend's update feed and runs checks through it. init()
 * builds the address with feedUrl(), logs it through maskedFeedUrl(), hands it and the check
 * interval to the updater, and may start a silent check. checkForUpdates() runs init() first while
 * m_initialized is false, so a failed set-up is tried again at the next check. Both catch what the
 * updater throws and log it; a check also returns the failure's words.
 */
#include "update_service.h"

#include "../errors/exceptions.h"
#include "../logging/logger_service.h"
#include "../utils/fire_and_forget.h"
#include "../../platform/updater/native_updater.h"
#include "core/services/service_locator.h"
#include "secure_storage_service.h"
#include "settings_service.h"

#include <QMetaEnum>
#include <QUrl>

namespace zarn {

QString updateStatusText(UpdateStatus status)
{
    // valueToKey() gives the enumerator's name, so error becomes "UpdateStatus.error", and
    // renaming an enumerator changes this text.
    return QStringLiteral("UpdateStatus.") + QString::fromLatin1(QMetaEnum::fromType<UpdateStatus>().valueToKey(int(status)));
}

UpdateService::UpdateService(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_dependencies(std::move(dependencies))
{
}

UpdateService::~UpdateService() = default;

LoggerService& UpdateService::logger() const
{
    return m_dependencies.logger ? *m_dependencies.logger : serviceLocator().get<LoggerService>();
}

QString UpdateService::feedUrl(const QString& backendUrl, const std::optional<QString>& apiKey)
{
    QString base = backendUrl;
    // The path added below brings its own slash, so a base ending in one would give "//api".
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    QString url = base + QStringLiteral("/api/updates/appcast.xml?os=windows");
    // The key goes into a query: encoded, so that "&", "=" or "#" in it cannot change the address.
    if (apiKey && !apiKey->isEmpty())
        url += QStringLiteral("&x-api-key=") + QString::fromLatin1(QUrl::toPercentEncoding(*apiKey));
    return url;
}

QString UpdateService::maskedFeedUrl(const QString& feedUrl)
{
    const QString marker = QStringLiteral("x-api-key=");
    const int at = feedUrl.indexOf(marker);
    if (at < 0)
        return feedUrl;
    // feedUrl() encodes an "&" inside the key as "%26", so the next plain "&" ends the key.
    // Without one, end is the length and mid(end) is empty: "&x-api-key=k1" becomes
    // "&x-api-key=***".
    int end = feedUrl.indexOf(QLatin1Char('&'), at);
    if (end < 0)
        end = feedUrl.size();
    return feedUrl.left(at + marker.size()) + QStringLiteral("***") + feedUrl.mid(end);
}

QCoro::Task<> UpdateService::init()
{
    if (m_initialized)
        co_return;
    std::exception_ptr failure;
    try {
        if (!m_dependencies.updater)
            throw std::logic_error("UpdateService has no updater");
        // Not a conditional expression around the co_await: g++ 12 destroys its result twice there,
        // which freed a stored key while the logger still held it (a crash at exit).
        std::optional<QString> key;
        if (m_dependencies.backendApiKey)
            key = co_await m_dependencies.backendApiKey();
        const QString url = feedUrl(m_dependencies.backendUrl ? m_dependencies.backendUrl() : QString(), key);
        logger().info(QStringLiteral("UpdateService: Setting feed URL to ") + maskedFeedUrl(url));
        co_await m_dependencies.updater->setFeedUrl(url);
        co_await m_dependencies.updater->setScheduledCheckInterval(
            m_dependencies.intervalSeconds ? m_dependencies.intervalSeconds() : 3600);
        // Set after the updater took both settings, and before the check below, which would
        // otherwise find it false and call init() from within init().
        m_initialized = true;
        logger().info(QStringLiteral("UpdateService: Initialized successfully"));
        if (m_dependencies.checkOnStartup && m_dependencies.checkOnStartup()) {
            // A platform without an updater would only fail this check at every start.
            if (m_dependencies.updater->isSupported())
                fireAndForget(checkForUpdates(true));
            else
                logger().info(QStringLiteral("UpdateService: Automatic updates are not supported on this platform"));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        logger().error(QStringLiteral("UpdateService: Failed to initialize"), exceptionText(failure));
}

QCoro::Task<std::optional<QString>> UpdateService::checkForUpdates(bool silent)
{
    // init() keeps its failure to itself, so the code below also runs after a failed one; that is
    // why the updater is tested again.
    if (!m_initialized)
        co_await init();
    std::exception_ptr failure;
    try {
        if (!m_dependencies.updater)
            throw std::logic_error("UpdateService has no updater");
        co_await m_dependencies.updater->checkForUpdates();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return std::nullopt;
    logger().error(QStringLiteral("UpdateService: Failed to check for updates"), exceptionText(failure));
    // silent holds back just the signal: the failure is logged and its words are returned either
    // way.
    if (!silent)
        Q_EMIT updateState(UpdateState{UpdateStatus::error});
    QString words;
    try {
        // Rethrown to sort it by type: an AppException supplies its own message, anything else
        // goes through exceptionText().
        std::rethrow_exception(failure);
    } catch (const AppException& e) {
        words = e.message();
    } catch (...) {
        words = exceptionText(std::current_exception());
    }
    co_return words;
}

}  // namespace zarn

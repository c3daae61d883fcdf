#include "cache_service.h"

#include "../errors/exceptions.h"
#include "../logging/logger_service.h"
#include "storage_service.h"

#include <QDateTime>

namespace zarn {

namespace {

bool sameType(const Json& value, Json::value_t expected)
{
    const auto isInteger = [](Json::value_t t) {
        return t == Json::value_t::number_integer || t == Json::value_t::number_unsigned;
    };
    if (isInteger(expected))
        return isInteger(value.type());
    return value.type() == expected;
}

}  // namespace

CacheService::CacheService(StorageService& storage, LoggerService& logger, Clock clock)
    : m_storage(storage), m_logger(logger), m_clock(std::move(clock))
{
}

CacheService& CacheService::instance()
{
    static CacheService service(StorageService::instance(), LoggerService::instance());
    return service;
}

qint64 CacheService::now() const { return m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch(); }

QCoro::Task<bool> CacheService::set(QString key, Json value)
{
    std::exception_ptr failure;
    try {
        const std::string text = value.dump();
        co_await m_storage.setString(valueKey(key), QString::fromStdString(text));
        co_await m_storage.setInt(expiryKey(key), now() + kLifetimeMs);
        m_logger.debug(QStringLiteral("Cache set: %1 (expires in 43200 minutes)").arg(key));
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    m_logger.error(QStringLiteral("Failed to set cache for ") + key, exceptionText(failure));
    co_return false;
}

QCoro::Task<std::optional<Json>> CacheService::get(QString key, std::optional<Json::value_t> expectedType)
{
    std::exception_ptr failure;
    bool expired = false;
    try {
        if (!m_storage.containsKey(valueKey(key))) {
            m_logger.debug(QStringLiteral("Cache miss: ") + key);
            co_return std::nullopt;
        }
        const std::optional<qint64> expiry = m_storage.getInt(expiryKey(key));
        if (expiry && now() <= *expiry) {
            std::optional<QString> text;
            try {
                text = m_storage.getString(valueKey(key));
            } catch (const StorageException&) {
                // A value key that holds no text reads as nothing.
            }
            if (!text)
                co_return std::nullopt;
            m_logger.debug(QStringLiteral("Cache hit: ") + key);
            Json value = Json::parse(text->toStdString());
            if (expectedType && !sameType(value, *expectedType))
                throw std::invalid_argument(std::string("the cached value is a ") + value.type_name());
            co_return value;
        }
        expired = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (expired) {
        m_logger.debug(QStringLiteral("Cache expired: ") + key);
        co_await remove(key);
        co_return std::nullopt;
    }
    m_logger.error(QStringLiteral("Failed to get cache for ") + key, exceptionText(failure));
    co_return std::nullopt;
}

QCoro::Task<bool> CacheService::remove(QString key)
{
    std::exception_ptr failure;
    try {
        co_await m_storage.remove(valueKey(key));
        co_await m_storage.remove(expiryKey(key));
        m_logger.debug(QStringLiteral("Cache removed: ") + key);
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    m_logger.error(QStringLiteral("Failed to remove cache for ") + key, exceptionText(failure));
    co_return false;
}

}  // namespace zarn

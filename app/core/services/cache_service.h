#pragma once

#include "../json.h"

#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>

namespace zarn {

class LoggerService;
class StorageService;

// JSON values kept in the preferences store for 30 days from their last write. Entry K is two
// preferences: "cache_K" (the JSON text) and "cache_K_timestamp" (the expiry, milliseconds since the
// epoch). Reading an expired entry removes it. Nothing here throws: failures are logged and become
// false or none.
class CacheService {
public:
    static constexpr qint64 kLifetimeMs = 30LL * 24 * 60 * 60 * 1000;
    using Clock = std::function<qint64()>;  // milliseconds since the epoch

    CacheService(StorageService& storage, LoggerService& logger, Clock clock = {});
    static CacheService& instance();

    QCoro::Task<bool> set(QString key, Json value);
    // The value, or none when missing, expired or unreadable. With an expected type, a value of
    // another type counts as unreadable (integers and unsigned integers are one type).
    QCoro::Task<std::optional<Json>> get(QString key, std::optional<Json::value_t> expectedType = std::nullopt);
    QCoro::Task<bool> remove(QString key);

    static QString valueKey(const QString& key) { return QStringLiteral("cache_") + key; }
    static QString expiryKey(const QString& key) { return QStringLiteral("cache_") + key + QStringLiteral("_timestamp"); }

private:
    qint64 now() const;

    StorageService& m_storage;
    LoggerService& m_logger;
    Clock m_clock;
};

}  // namespace zarn

#pragma once

#include "../json.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <functional>
#include <memory>
#include <optional>

namespace zarn {

class LoggerService;
class StorageService;

// JSON values kept for 30 days from their last write. Each entry is one file in the cache folder
// ("cache" in the data folder, owner-only): {"expires_at": <ms since the epoch>, "key": K,
// "value": <the value>}. Reading an expired entry removes it, and init() removes every expired
// entry at start. Files are read and written on a worker thread of the cache's own, one operation at
// a time, so the interface thread never waits for the disk and the operations on one entry land in
// the order they were asked for; writes of an entry still waiting are replaced by the newest, which
// is the one written. Nothing here throws: failures are logged and become false or none.
//
// Older versions kept entries in the preferences as "cache_K" (the JSON text) and "cache_K_timestamp"
// (the expiry); init() moves those into files.
class CacheService {
public:
    static constexpr qint64 kLifetimeMs = 30LL * 24 * 60 * 60 * 1000;
    using Clock = std::function<qint64()>;  // milliseconds since the epoch

    // `folder` empty: "cache" beside the preferences file of `storage` (the data folder).
    CacheService(StorageService& storage, LoggerService& logger, Clock clock = {}, QString folder = {});
    // Waits for the writes still under way.
    ~CacheService();
    CacheService(const CacheService&) = delete;
    CacheService& operator=(const CacheService&) = delete;

    // Moves the entries kept in the preferences into files, then removes every expired entry (both on
    // the worker). Start-up calls it once, before anything reads the cache.
    QCoro::Task<> init();
    // Removes every expired entry; resolves to the number removed.
    QCoro::Task<int> purgeExpired();

    QCoro::Task<bool> set(QString key, Json value);
    // The same with a value made on the worker thread (a large value is built off the interface
    // thread); an exception from `produce` fails the write. `produce` must only read what it holds.
    QCoro::Task<bool> set(QString key, std::function<Json()> produce);
    // The value, or none when missing, expired or unreadable. With an expected type, a value of
    // another type counts as unreadable (integers and unsigned integers are one type).
    QCoro::Task<std::optional<Json>> get(QString key, std::optional<Json::value_t> expectedType = std::nullopt);
    QCoro::Task<bool> remove(QString key);

    // Blocks until every operation asked for so far has landed (tests, benchmarks).
    void waitForWrites();

    QString folder() const;
    // The file of an entry: its key, percent-encoded, with ".json".
    QString entryPath(const QString& key) const;

    static QString valueKey(const QString& key) { return QStringLiteral("cache_") + key; }
    static QString expiryKey(const QString& key) { return QStringLiteral("cache_") + key + QStringLiteral("_timestamp"); }

    struct Shared;
    struct Write;

private:
    qint64 now() const;
    QCoro::Task<bool> store(QString key, std::optional<Write> write);
    QCoro::Task<bool> apply(QString key, std::optional<Write> write);
    QCoro::Task<> moveEntriesOutOfPreferences();

    StorageService& m_storage;
    LoggerService& m_logger;
    Clock m_clock;
    QString m_folderOverride;
    std::shared_ptr<Shared> m_shared;
    QThreadPool m_worker;
};

}  // namespace zarn

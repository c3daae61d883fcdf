/*
 * Keeps JSON values under string keys, one file per key, each with an expiry. Requests start on
 * the calling thread, where the entry's path is worked out; file access then happens on a
 * one-thread worker, and the outcome comes back to the awaiting task, which logs it. Writes and
 * removals first leave the newest wanted state in a map shared with the worker, and the queued job
 * takes whatever stands there when it runs. Reads pass through the same queue, so they come after
 * the writes asked for earlier. At start, entries still held in the preferences are moved into
 * files before expired files are purged.
 */
#include "cache_service.h"

#include "../app_paths.h"
#include "../errors/exceptions.h"
#include "../logging/logger_service.h"
#include "storage_service.h"

#include <QCoroFuture>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QPromise>
#include <QRegularExpression>
#include <QSaveFile>
#include <variant>

namespace zarn {

namespace {

constexpr auto kOwnerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// The folder needs the execute bit as well: without it the owner could not open the files inside.
constexpr auto kOwnerOnlyFolder = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// The JSON parser types a non-negative integer as unsigned and a negative one as signed, so 5
// stored as a signed number comes back unsigned. Both integer types therefore count as one; a
// float still does not match an expected integer, nor the reverse.
bool sameType(const Json& value, Json::value_t expected)
{
    const auto isInteger = [](Json::value_t t) {
        return t == Json::value_t::number_integer || t == Json::value_t::number_unsigned;
    };
    if (isInteger(expected))
        return isInteger(value.type());
    return value.type() == expected;
}

// The outcome of one operation on the worker, handed back to the interface thread to log.
struct Outcome {
    // Success is the default, so a path with no recorded outcome reports success.
    bool ok = true;
    QString error;
};

// quietNothing is an entry without a "value" member: the caller gets nothing and no log line is
// written. The other states are logged.
enum class ReadStatus { miss, hit, quietNothing, expired, failed };
struct ReadOutcome {
    ReadStatus status = ReadStatus::miss;
    Json value;
    // Filled for failed, and for expired when the file could not be removed; an expired read with
    // an empty error means the file is gone.
    QString error;
};

}  // namespace

// What an entry is to become: written with this value (or the one `produce` makes on the worker) and
// expiry, or removed.
struct CacheService::Write {
    Json value;
    // When set, it takes precedence over `value`. It runs on the worker thread, so it must not
    // touch anything bound to the calling thread.
    std::function<Json()> produce;
    qint64 expiresAt = 0;
};

namespace {

using Write = CacheService::Write;
struct Removal {};
using Wanted = std::variant<Write, Removal>;

// An existing folder counts as success, and its permissions are set again at each write.
void makeFolder(const QString& folder)
{
    if (!QDir().mkpath(folder))
        throw std::runtime_error(QStringLiteral("the cache folder %1 cannot be made").arg(folder).toStdString());
    QFile::setPermissions(folder, kOwnerOnlyFolder);
}

// The text is complete before the disk is touched: if `produce` throws or the text is not UTF-8,
// the earlier entry file stays as it was.
void writeEntry(const QString& folder, const QString& path, const QString& key, const Write& write)
{
    // The expiry first, so that the purge at start reads it without parsing the whole value.
    Json document = Json::object();
    // Stands first whether the JSON type sorts its keys or keeps insertion order, as "expires_at"
    // < "key" < "value". A file begins like {"expires_at":1700000000000,"key":...
    document["expires_at"] = write.expiresAt;
    // The file name may be a hash, from which the key cannot be recovered; the purge takes the key
    // for its log lines from here.
    document["key"] = key.toStdString();
    document["value"] = write.produce ? write.produce() : write.value;
    const std::string text = document.dump();  // throws on text that is not UTF-8
    makeFolder(folder);
    // Writes to a temporary file that replaces the entry on commit, so an interrupted or failed
    // write leaves the old entry whole.
    QSaveFile file(path);
    // Without a temporary file the open must fail rather than overwrite the entry in place.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error(QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString()).toStdString());
    // Set while the file is still empty, before any of the value goes in.
    file.setPermissions(kOwnerOnlyFile);
    if (file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) || !file.commit())
        throw std::runtime_error(QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString()).toStdString());
}

// A file that is not there counts as removed, so removing twice succeeds.
void removeEntry(const QString& path)
{
    QFile file(path);
    if (file.exists() && !file.remove())
        throw std::runtime_error(QStringLiteral("%1 cannot be removed: %2").arg(path, file.errorString()).toStdString());
}

// The expiry of an entry file from its first bytes, as this cache writes it; none when the file
// starts otherwise (then it is parsed whole).
std::optional<qint64> expiryFromPrefix(const QByteArray& head)
{
    // The closing [,}] makes sure the number was not cut off at the end of the bytes read. The
    // longest match is 14 characters of prefix, a sign, 19 digits and the closing character, 35 in
    // all, which fits the 64 bytes the purge peeks at.
    static const QRegularExpression prefix(QStringLiteral("^\\{\"expires_at\":(-?\\d{1,19})[,}]"));
    const QRegularExpressionMatch match = prefix.match(QString::fromLatin1(head));
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = match.captured(1).toLongLong(&ok);
    // Nineteen digits can exceed 64 bits, as 9999999999999999999 does; that gives none, and the
    // caller parses the whole file.
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// A missing or non-integer expiry gives none, which both the read and the purge treat as expired.
std::optional<qint64> expiryOf(const Json& document)
{
    const auto it = document.find("expires_at");
    if (it == document.end() || !it->is_number_integer())
        return std::nullopt;
    return it->get<qint64>();
}

}  // namespace

// State shared with the worker: what each entry is to become, and the outcome of the last operation
// that touched it. The worker takes the wanted state when it runs, so a run of writes to one entry
// becomes one write of the newest value; a later operation whose state was already taken reports the
// outcome of the one that took it.
struct CacheService::Shared {
    // Guards both maps. It is not held during file access, so a caller recording a new state does
    // not wait for the disk.
    QMutex mutex;
    QHash<QString, Wanted> wanted;       // by file path
    QHash<QString, Outcome> lastOutcome; // by file path

    // Example: a=1 and a=2 are set before the worker runs. The first job writes 2; the second
    // finds nothing wanted and returns the first job's outcome. This relies on the single worker
    // thread: with two, the second job could look up the outcome before the first had recorded it.
    Outcome settle(const QString& folder, const QString& path, const QString& key)
    {
        std::optional<Wanted> next;
        {
            QMutexLocker lock(&mutex);
            const auto it = wanted.find(path);
            if (it == wanted.end())
                return lastOutcome.value(path);
            next = std::move(*it);
            // Taken out before the file is touched, so a state recorded during the write is kept
            // for its own job.
            wanted.erase(it);
        }
        Outcome outcome;
        try {
            if (const auto* write = std::get_if<Write>(&*next))
                writeEntry(folder, path, key, *write);
            else
                removeEntry(path);
        } catch (const std::exception& error) {
            outcome = {false, QString::fromUtf8(error.what())};
        }
        QMutexLocker lock(&mutex);
        lastOutcome.insert(path, outcome);
        return outcome;
    }

    // Records success for a file that a read or the purge deleted itself. `wanted` is left alone,
    // so a newer write waiting there is still carried out.
    void recordRemoval(const QString& path)
    {
        QMutexLocker lock(&mutex);
        lastOutcome.insert(path, Outcome{});
    }
};

namespace {

// Runs `job` on the worker and gives its result to the awaiting task.
template <typename T, typename Job>
QFuture<T> onWorker(QThreadPool& worker, Job job)
{
    // A QPromise can be moved but not copied, so the queued callable holds it through a shared
    // pointer.
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    worker.start([promise, job = std::move(job)]() mutable {
        // The result must be in place before finish(), which lets the awaiting task go on and read
        // it.
        promise->addResult(job());
        promise->finish();
    });
    return future;
}

}  // namespace

CacheService::CacheService(StorageService& storage, LoggerService& logger, Clock clock, QString folder)
    : m_storage(storage), m_logger(logger), m_clock(std::move(clock)), m_shared(std::make_shared<Shared>())
{
    // One thread: the operations run in the order they were asked for.
    m_worker.setMaxThreadCount(1);
    m_worker.setObjectName(QStringLiteral("CacheWorker"));
    if (!folder.isEmpty())
        m_folderOverride = std::move(folder);
}

// Waits for the queued jobs, so writes already asked for reach the disk before the members are
// destroyed.
CacheService::~CacheService() { m_worker.waitForDone(); }

qint64 CacheService::now() const { return m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch(); }

// Without an override, the folder lies beside the preferences file: /data/prefs.json gives
// /data/cache.
QString CacheService::folder() const
{
    if (!m_folderOverride.isEmpty())
        return m_folderOverride;
    const QString preferences = m_storage.filePath();
    const QString base = preferences.isEmpty() ? AppPaths::dataFolder() : QFileInfo(preferences).absolutePath();
    return QDir(base).filePath(QStringLiteral("cache"));
}

// Example: the key "user:1/a.b" becomes "user%3A1%2Fa%2Eb.json".
QString CacheService::entryPath(const QString& key) const
{
    // Unreserved characters stay; "." and "~" are encoded too, so that no key names a folder.
    QString name = QString::fromLatin1(key.toUtf8().toPercentEncoding(QByteArray(), QByteArrayLiteral(".~")));
    // Keeps names within the usual file name limits. Encoding can triple the bytes: "é" is two
    // bytes and becomes six characters, so 34 of them make 204 and are hashed. The hashed name has
    // 66 characters before the extension.
    if (name.size() > 200)
        name = QStringLiteral("h-") + QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex());
    return QDir(folder()).filePath(name + QStringLiteral(".json"));
}

// Blocks the calling thread until the worker's queue is empty, reads and purges included.
void CacheService::waitForWrites() { m_worker.waitForDone(); }

// An empty `write` asks for removal. The wanted state must be recorded before its job is queued,
// or the job could find nothing to do. A failure on the worker is thrown here, in the awaiting
// task; `store` and `remove` turn it into false.
QCoro::Task<bool> CacheService::apply(QString key, std::optional<Write> write)
{
    // Worked out here because both calls read the storage service; the job gets copies and does
    // not touch `this`.
    const QString folderPath = folder();
    const QString path = entryPath(key);
    {
        QMutexLocker lock(&m_shared->mutex);
        if (write)
            m_shared->wanted.insert(path, std::move(*write));
        else
            m_shared->wanted.insert(path, Removal{});
    }
    std::shared_ptr<Shared> shared = m_shared;
    // Built outside the co_await: g++ 12 mishandles temporaries inside one.
    auto job = [shared, folderPath, path, key] {
        return shared->settle(folderPath, path, key);
    };
    QFuture<Outcome> future = onWorker<Outcome>(m_worker, std::move(job));
    const Outcome outcome = co_await future;
    if (!outcome.ok)
        throw std::runtime_error(outcome.error.toStdString());
    co_return true;
}

QCoro::Task<bool> CacheService::set(QString key, Json value)
{
    // The lifetime counts from this call, not from the moment the worker writes the file.
    std::optional<Write> write(Write{std::move(value), {}, now() + kLifetimeMs});
    return store(std::move(key), std::move(write));
}

QCoro::Task<bool> CacheService::set(QString key, std::function<Json()> produce)
{
    // `produce` is called when the worker writes the entry, and not at all if a later set or
    // remove of the same key replaces this state first.
    std::optional<Write> write(Write{Json(), std::move(produce), now() + kLifetimeMs});
    return store(std::move(key), std::move(write));
}

QCoro::Task<bool> CacheService::store(QString key, std::optional<Write> write)
{
    std::exception_ptr failure;
    try {
        co_await apply(key, std::move(write));
        // 43200 minutes are 30 days. The number is fixed text and does not follow kLifetimeMs.
        m_logger.debug(QStringLiteral("Cache set: %1 (expires in 43200 minutes)").arg(key));
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    m_logger.error(QStringLiteral("Failed to set cache for ") + key, exceptionText(failure));
    co_return false;
}

// Nothing is returned for a missing, expired, unreadable or wrongly typed entry alike; only the
// log tells them apart. A get queued between two sets may already return the later value, because
// the first write job takes the newest state.
QCoro::Task<std::optional<Json>> CacheService::get(QString key, std::optional<Json::value_t> expectedType)
{
    const QString path = entryPath(key);
    // Expiry is judged by the time of the call, however long the job waits in the queue.
    const qint64 at = now();
    std::shared_ptr<Shared> shared = m_shared;
    // Built outside the co_await: g++ 12 mishandles temporaries inside one.
    auto job = [shared, path, at] {
        ReadOutcome outcome;
        QFile file(path);
        if (!file.exists())
            return outcome;  // miss
        try {
            if (!file.open(QIODevice::ReadOnly))
                throw std::runtime_error(file.errorString().toStdString());
            const QByteArray bytes = file.readAll();
            // Closed before a possible removal below, since Windows does not delete a file that is
            // held open.
            file.close();
            Json document = Json::parse(bytes.constBegin(), bytes.constEnd());
            if (!document.is_object())
                throw std::runtime_error("a cache entry is not a JSON object");
            const std::optional<qint64> expiry = expiryOf(document);
            // The expiry moment itself still counts as alive: with expiry 1000, a read at 1000 is
            // a hit and one at 1001 is expired.
            if (!expiry || at > *expiry) {
                // Removed here rather than by a later request, which could come after a new write.
                outcome.status = ReadStatus::expired;
                try {
                    removeEntry(path);
                    shared->recordRemoval(path);
                } catch (const std::exception& error) {
                    // The entry stays expired for the caller even if its file cannot be deleted;
                    // the error is only logged.
                    outcome.error = QString::fromUtf8(error.what());
                }
                return outcome;
            }
            const auto value = document.find("value");
            if (value == document.end()) {
                outcome.status = ReadStatus::quietNothing;
                return outcome;
            }
            // A stored JSON null is a hit too: the caller gets a value that is null, not an empty
            // optional.
            outcome.status = ReadStatus::hit;
            outcome.value = std::move(*value);
        } catch (const std::exception& error) {
            // The file is left in place, so each further read fails the same way until a write or
            // removal replaces it.
            outcome.status = ReadStatus::failed;
            outcome.error = QString::fromUtf8(error.what());
        }
        return outcome;
    };
    QFuture<ReadOutcome> future = onWorker<ReadOutcome>(m_worker, std::move(job));
    const ReadOutcome read = co_await future;
    switch (read.status) {
    case ReadStatus::miss:
        m_logger.debug(QStringLiteral("Cache miss: ") + key);
        co_return std::nullopt;
    case ReadStatus::quietNothing:
        co_return std::nullopt;
    case ReadStatus::expired:
        m_logger.debug(QStringLiteral("Cache expired: ") + key);
        if (read.error.isEmpty())
            m_logger.debug(QStringLiteral("Cache removed: ") + key);
        else
            m_logger.error(QStringLiteral("Failed to remove cache for ") + key, read.error);
        co_return std::nullopt;
    case ReadStatus::failed:
        // The file was there, so a hit is logged before the error.
        m_logger.debug(QStringLiteral("Cache hit: ") + key);
        m_logger.error(QStringLiteral("Failed to get cache for ") + key, read.error);
        co_return std::nullopt;
    case ReadStatus::hit:
        break;
    }
    m_logger.debug(QStringLiteral("Cache hit: ") + key);
    // A mismatch leaves the entry alone; a later get with the fitting type, or with none, still
    // returns it.
    if (expectedType && !sameType(read.value, *expectedType)) {
        m_logger.error(QStringLiteral("Failed to get cache for ") + key,
                       QStringLiteral("the cached value is a ") + QString::fromLatin1(read.value.type_name()));
        co_return std::nullopt;
    }
    co_return read.value;
}

QCoro::Task<bool> CacheService::remove(QString key)
{
    std::exception_ptr failure;
    try {
        // Left empty, which `apply` takes as a removal. It also replaces a write of this key still
        // waiting, and that write then reports the removal's outcome.
        std::optional<Write> removal;
        co_await apply(key, std::move(removal));
        m_logger.debug(QStringLiteral("Cache removed: ") + key);
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    m_logger.error(QStringLiteral("Failed to remove cache for ") + key, exceptionText(failure));
    co_return false;
}

// Reads look only at files, so an entry still in the preferences is not found until the move has
// written it.
QCoro::Task<> CacheService::init()
{
    co_await moveEntriesOutOfPreferences();
    co_await purgeExpired();
}

// Each entry is written to its file before its preference keys are dropped, so a move that breaks
// off loses nothing and is taken up again at the next start.
QCoro::Task<> CacheService::moveEntriesOutOfPreferences()
{
    if (!m_storage.isInitialized())
        co_return;
    const QStringList keys = m_storage.keys();
    QStringList moved;    // preference keys to drop once their entries are in files
    QStringList expired;  // cache keys
    int count = 0;
    for (const QString& preferenceKey : keys) {
        if (!preferenceKey.startsWith(QLatin1String("cache_")))
            continue;
        // "cache_a_timestamp" is skipped only when "cache_a" exists as well; alone, it is handled
        // as an entry with the key "a_timestamp".
        if (preferenceKey.endsWith(QLatin1String("_timestamp"))
            && keys.contains(preferenceKey.chopped(int(std::char_traits<char>::length("_timestamp")))))
            continue;  // the expiry of an entry handled with its value
        const QString key = preferenceKey.mid(int(std::char_traits<char>::length("cache_")));
        const std::optional<qint64> expiry = m_storage.getInt(expiryKey(key), StorageService::OnWrongType::useDefault);
        const std::optional<QString> text = m_storage.getString(valueKey(key), StorageService::OnWrongType::useDefault);
        // Same rule as in `get`: no expiry counts as expired. Both preference keys are dropped and
        // no file is written.
        if (!expiry || now() > *expiry) {
            expired << key;
            moved << valueKey(key) << expiryKey(key);
            continue;
        }
        if (!text)
            continue;
        // The last argument turns parse exceptions off; bad text gives a discarded value instead.
        Json value = Json::parse(text->toStdString(), nullptr, false);
        if (value.is_discarded())
            continue;  // unreadable: left where it is, as a read of it would
        bool written = false;
        try {
            // Keeps the entry's own expiry, so moving it does not extend its life.
            std::optional<Write> write(Write{std::move(value), {}, *expiry});
            // Calls `apply` rather than `store`, so that a failure arrives as an exception and
            // gets its own warning; the preference keys then stay.
            written = co_await apply(key, std::move(write));
        } catch (const std::exception& error) {
            m_logger.warning(QStringLiteral("⚠ Cached entry %1 could not be moved out of the preferences").arg(key),
                             QString::fromUtf8(error.what()));
        }
        if (written) {
            moved << valueKey(key) << expiryKey(key);
            ++count;
        }
    }
    if (moved.isEmpty())
        co_return;
    try {
        // Dropped in one call after the loop. If it fails, the entries remain in both places and
        // the next start moves them again.
        m_storage.removeValues(moved);
    } catch (const std::exception& error) {
        m_logger.warning(QStringLiteral("⚠ Cached entries could not be removed from the preferences"), QString::fromUtf8(error.what()));
        co_return;
    }
    // Logged only now, once the expired keys are really gone.
    for (const QString& key : std::as_const(expired)) {
        m_logger.debug(QStringLiteral("Cache expired: ") + key);
        m_logger.debug(QStringLiteral("Cache removed: ") + key);
    }
    if (count > 0)
        m_logger.info(QStringLiteral("Moved %1 cached entries from the preferences into %2").arg(count).arg(folder()));
}

// Returns how many files were deleted. A file that cannot be opened, parsed or deleted is passed
// over without a log line and met again by the next purge.
QCoro::Task<int> CacheService::purgeExpired()
{
    const QString folderPath = folder();
    const qint64 at = now();
    std::shared_ptr<Shared> shared = m_shared;
    // Removed on the worker: anything asked for after this purge runs after it.
    // Built outside the co_await: g++ 12 mishandles temporaries inside one.
    auto job = [shared, folderPath, at] {
        QStringList keys;
        const QFileInfoList files = QDir(folderPath).entryInfoList({QStringLiteral("*.json")}, QDir::Files);
        for (const QFileInfo& info : files) {
            QFile file(info.filePath());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            // peek() does not move the read position, so readAll() below still returns the file
            // from its first byte.
            std::optional<qint64> expiry = expiryFromPrefix(file.peek(64));
            if (expiry && at <= *expiry)
                continue;  // alive: the rest of the file is not read
            QString key;
            try {
                const QByteArray bytes = file.readAll();
                // Parsed even when the prefix already shows the entry as expired: the log needs
                // its key, and a file that is not valid JSON is not deleted.
                const Json document = Json::parse(bytes.constBegin(), bytes.constEnd());
                if (!document.is_object())
                    continue;
                // Reached without an expiry when the file begins in another form; if the document
                // has none either, the entry is removed.
                if (!expiry)
                    expiry = expiryOf(document);
                if (expiry && at <= *expiry)
                    continue;
                const auto storedKey = document.find("key");
                if (storedKey != document.end() && storedKey->is_string())
                    key = QString::fromStdString(storedKey->get<std::string>());
            } catch (const std::exception&) {
                continue;  // unreadable: left in place, as a read of it would
            }
            // An open file could not be deleted on Windows.
            file.close();
            if (QFile::remove(info.filePath())) {
                shared->recordRemoval(info.filePath());
                // Without a stored key, the log shows the encoded file name, such as "a%2Eb" for
                // "a.b".
                keys << (key.isEmpty() ? info.completeBaseName() : key);
            }
        }
        return keys;
    };
    QFuture<QStringList> future = onWorker<QStringList>(m_worker, std::move(job));
    const QStringList removedKeys = co_await future;
    for (const QString& key : removedKeys) {
        m_logger.debug(QStringLiteral("Cache expired: ") + key);
        m_logger.debug(QStringLiteral("Cache removed: ") + key);
    }
    co_return static_cast<int>(removedKeys.size());
}

}  // namespace zarn

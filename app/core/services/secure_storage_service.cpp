/*
 * Puts asynchronous, logged access to secrets in front of a platform secret store, which init must
 * set before the first use. Reads of the same key that overlap share one store access, and a write
 * or removal ends that sharing. Secret values are registered with the logger as they pass through,
 * and store errors are translated into the service's own exception type. Most named getters and
 * setters just add a key to read, write or remove. The account list is the exception: it is kept
 * as one JSON text, and text that cannot be parsed is copied to a backup key before it is
 * overwritten.
 */
#include "secure_storage_service.h"

#include "../logging/logger_service.h"
#include "../../platform/system_secret_store.h"
#include "core/services/service_locator.h"

#include <QCoroSignal>
#include <QCryptographicHash>
#include <QFutureWatcher>
#include <QPromise>
#include <stdexcept>

namespace zarn {

namespace {

LoggerService& logger() { return serviceLocator().get<LoggerService>(); }

// Values that are not secrets themselves: masking them would only blur the log.
bool isSecretKey(const QString& key)
{
    // The account text does contain API keys, but these are registered one by one when accounts
    // are read or saved. Every other key counts as secret, including the backups of unreadable
    // account text.
    return key != QLatin1String(SecureStorageService::kActiveZarnAccountId)
        && key != QLatin1String(SecureStorageService::kZarnAccounts);
}

// Reports whether a value was found and leaves the value itself out.
void logRead(const QString& key, const std::optional<QString>& value)
{
    logger().debug(QStringLiteral("✓ Secure storage read successful: ") + key
                   + (value ? QStringLiteral(" (found)") : QStringLiteral(" (not found)")));
}

QString userMessage(const SecretStoreError& error)
{
    switch (error.kind()) {
    case SecretStoreError::Kind::Unavailable:
        return QStringLiteral("The secure store cannot be reached: %1. ZARN keeps API keys only in the system's "
                              "encrypted keyring; start a Secret Service (such as gnome-keyring) in this session.")
            .arg(error.message());
    case SecretStoreError::Kind::AccessDenied:
        return QStringLiteral("The secure store refused access: %1").arg(error.message());
    case SecretStoreError::Kind::Failed:
        break;
    }
    // Reached by Failed, whose case merely breaks out of the switch.
    return QStringLiteral("The secure store failed: %1").arg(error.message());
}

SecureStorageException::Kind kindOf(const SecretStoreError& error)
{
    switch (error.kind()) {
    case SecretStoreError::Kind::Unavailable:
        return SecureStorageException::Kind::Unavailable;
    case SecretStoreError::Kind::AccessDenied:
        return SecureStorageException::Kind::AccessDenied;
    case SecretStoreError::Kind::Failed:
        break;
    }
    return SecureStorageException::Kind::Failed;
}

// A failed store operation: logged under its key, then rethrown as the service's own error.
[[noreturn]] void fail(const QString& failureText, const QString& key, std::exception_ptr error)
{
    // Rethrowing is the way to learn the type behind an exception_ptr. A SecretStoreError is
    // replaced by the service's own exception; anything else, such as the NotInitialized error
    // from store(), passes through unchanged. The replacement happens first, so the log and the
    // caller get the same error.
    try {
        std::rethrow_exception(error);
    } catch (const SecretStoreError& e) {
        error = std::make_exception_ptr(SecureStorageException(kindOf(e), userMessage(e)));
    } catch (...) {
    }
    logger().error(failureText + key, exceptionText(error));
    std::rethrow_exception(error);
}

QList<ZarnAccount> parseAccounts(const QString& text)
{
    // The parser's own message quotes the text it read, which holds API keys: say only where it broke.
    const std::string bytes = text.toStdString();
    Json document;
    try {
        document = Json::parse(bytes);
    } catch (const Json::parse_error& e) {
        throw std::invalid_argument("the stored accounts are not valid JSON (at byte " + std::to_string(e.byte) + ")");
    }
    // Valid JSON is not enough: {} is refused here, while [] is a readable list without accounts.
    if (!document.is_array())
        throw std::invalid_argument("the stored accounts are not a JSON array");
    // An exception from fromMap leaves the function, so one bad element makes the whole text
    // unreadable instead of giving a shortened list.
    QList<ZarnAccount> accounts;
    for (const Json& element : document)
        accounts << ZarnAccount::fromMap(element);
    return accounts;
}

}  // namespace

SecureStorageService::SecureStorageService() = default;
SecureStorageService::~SecureStorageService() = default;

void SecureStorageService::init(std::unique_ptr<SecretStore> store)
{
    if (m_store)
        throw std::logic_error("SecureStorageService.init was called twice");
    // A null argument selects the platform's store. If creating it throws, m_store is still null
    // and init may be called again.
    m_store = store ? std::move(store) : createSystemSecretStore();
}

// Called inside the try blocks of the operations, so use before init is logged and reported like a
// failed access.
SecretStore& SecureStorageService::store()
{
    if (!m_store)
        throw SecureStorageException(SecureStorageException::Kind::NotInitialized,
                                     QStringLiteral("The secure store is used before SecureStorageService.init"));
    return *m_store;
}

QCoro::Task<std::optional<QString>> SecureStorageService::read(QString key)
{
    const auto running = m_runningReads.constFind(key);
    if (running == m_runningReads.cend())
        co_return co_await readFromStore(key);
    // The future is copied out before suspending, because the running read erases its map entry
    // when it ends and the iterator would then be invalid.
    QFuture<std::optional<QString>> shared = running->result;
    if (!shared.isFinished()) {
        // QFutureWatcher delivers finished through the event loop, so the signal cannot slip by
        // between setFuture and the await.
        QFutureWatcher<std::optional<QString>> watcher;
        watcher.setFuture(shared);
        co_await qCoro(&watcher, &QFutureWatcherBase::finished);
    }
    // A key that is not stored still counts as one result, holding nullopt. Zero results therefore
    // mean failure or abandonment, not absence.
    if (shared.resultCount() > 0) {
        const std::optional<QString> value = shared.result();
        logRead(key, value);
        co_return value;
    }
    // The shared read failed: its error (logged once, by that read) reaches this caller too.
    shared.waitForFinished();
    // It was abandoned without an outcome: read again.
    co_return co_await readFromStore(key);
}

QCoro::Task<std::optional<QString>> SecureStorageService::readFromStore(QString key)
{
    QPromise<std::optional<QString>> promise;
    // The id tells this read's map entry from a later one under the same key. If read 1 is
    // running, a write drops its entry and read 2 adds a new one, then read 1 finds id 2 when it
    // ends and leaves that entry alone.
    const quint64 id = ++m_lastReadId;
    m_runningReads.insert(key, RunningRead{id, promise.future()});
    promise.start();
    const auto endSharing = [this, &key, id] {
        const auto entry = m_runningReads.constFind(key);
        if (entry != m_runningReads.cend() && entry->id == id)
            m_runningReads.erase(entry);
    };
    std::optional<QString> value;
    try {
        value = co_await store().read(key);
    } catch (...) {
        // Sharing ends before the outcome is handed out, so a caller arriving from now on starts a
        // fresh store access instead of joining a finished one.
        endSharing();
        try {
            // fail leaves by throwing in every case; the inner handler catches its translated
            // error and gives it to the waiting callers as well, so they need no logging of their
            // own.
            fail(QStringLiteral("✗ Secure storage read failed for key: "), key, std::current_exception());
        } catch (...) {
            promise.setException(std::current_exception());
            promise.finish();
            throw;
        }
    }
    endSharing();
    // Registered before the result is published, so the logger knows the secret before any caller
    // holds the value.
    if (value && isSecretKey(key))
        logger().registerSecret(*value);
    promise.addResult(value);
    promise.finish();
    logRead(key, value);
    co_return value;
}

QCoro::Task<> SecureStorageService::write(QString key, QString value)
{
    // Later reads must not join one that began before this write and may return the old value.
    // Callers already waiting on it still receive its result.
    m_runningReads.remove(key);
    if (isSecretKey(key))
        logger().registerSecret(value);
    // The value was registered beforehand, so the logger already knows it if the store's error
    // text should contain it.
    try {
        co_await store().write(key, value);
    } catch (...) {
        fail(QStringLiteral("✗ Secure storage write failed for key: "), key, std::current_exception());
    }
    logger().debug(QStringLiteral("✓ Secure storage write successful: ") + key);
}

QCoro::Task<> SecureStorageService::remove(QString key)
{
    // Dropped for the same reason as in write: a read from before the removal could still report
    // the value as present.
    m_runningReads.remove(key);
    try {
        co_await store().remove(key);
    } catch (...) {
        fail(QStringLiteral("✗ Secure storage delete failed for key: "), key, std::current_exception());
    }
    logger().debug(QStringLiteral("✓ Secure storage delete successful: ") + key);
}

// Performs a full read, so a store failure throws instead of answering false, and a secret found
// this way is registered too.
QCoro::Task<bool> SecureStorageService::containsKey(QString key) { co_return (co_await read(key)).has_value(); }

QCoro::Task<std::optional<QString>> SecureStorageService::getGeminiApiKey() { return read(QString::fromLatin1(kGeminiApiKey)); }
QCoro::Task<> SecureStorageService::saveGeminiApiKey(QString value) { return write(QString::fromLatin1(kGeminiApiKey), std::move(value)); }
QCoro::Task<std::optional<QString>> SecureStorageService::getOpenAiApiKey() { return read(QString::fromLatin1(kOpenAiApiKey)); }
QCoro::Task<> SecureStorageService::saveOpenAiApiKey(QString value) { return write(QString::fromLatin1(kOpenAiApiKey), std::move(value)); }
QCoro::Task<std::optional<QString>> SecureStorageService::getClaudeApiKey() { return read(QString::fromLatin1(kClaudeApiKey)); }
QCoro::Task<> SecureStorageService::saveClaudeApiKey(QString value) { return write(QString::fromLatin1(kClaudeApiKey), std::move(value)); }
QCoro::Task<std::optional<QString>> SecureStorageService::getZarnApiKey() { return read(QString::fromLatin1(kZarnApiKey)); }
QCoro::Task<> SecureStorageService::saveZarnApiKey(QString value) { return write(QString::fromLatin1(kZarnApiKey), std::move(value)); }
// The prefix keeps input ids, which come from configurations, apart from the service's fixed keys.
QCoro::Task<std::optional<QString>> SecureStorageService::getMcpInput(QString inputId)
{
    return read(QString::fromLatin1(kMcpInputPrefix) + inputId);
}
QCoro::Task<> SecureStorageService::saveMcpInput(QString inputId, QString value)
{
    return write(QString::fromLatin1(kMcpInputPrefix) + inputId, std::move(value));
}
QCoro::Task<> SecureStorageService::deleteMcpInput(QString inputId) { return remove(QString::fromLatin1(kMcpInputPrefix) + inputId); }
QCoro::Task<std::optional<QString>> SecureStorageService::getActiveZarnAccountId()
{
    return read(QString::fromLatin1(kActiveZarnAccountId));
}
QCoro::Task<> SecureStorageService::saveActiveZarnAccountId(QString accountId)
{
    return write(QString::fromLatin1(kActiveZarnAccountId), std::move(accountId));
}

// The keys go one after another, and a failure stops the loop with the later ones still stored.
// Accounts, the active account id and MCP inputs are not touched.
QCoro::Task<> SecureStorageService::deleteAllApiKeys()
{
    for (const char* key : {kGeminiApiKey, kOpenAiApiKey, kClaudeApiKey, kZarnApiKey})
        co_await remove(QString::fromLatin1(key));
}

QString SecureStorageService::backupKeyFor(const QString& unreadableText)
{
    // SHA-256 gives 64 hex digits, of which the first 16 (8 bytes) are used. The same text leads
    // to the same key, so repeated reads do not pile up backups, while a different text gets a key
    // of its own.
    const QByteArray hash = QCryptographicHash::hash(unreadableText.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return QString::fromLatin1(kZarnAccountsBackupPrefix) + QString::fromLatin1(hash);
}

QCoro::Task<> SecureStorageService::keepUnreadableAccounts(QString text)
{
    const QString backupKey = backupKeyFor(text);
    // The same text is kept once, however often it is read.
    // Into a local: g++ 12 mishandles a co_await in a condition once the read really suspends.
    const std::optional<QString> kept = co_await read(backupKey);
    if (kept == text)
        co_return;
    // A failure here propagates, and saveZarnAccounts relies on that to stop before it overwrites
    // the original.
    co_await write(backupKey, text);
    logger().warning(QStringLiteral("⚠ Unreadable ZARN accounts were kept under the secure-storage key: ") + backupKey);
}

QCoro::Task<QList<ZarnAccount>> SecureStorageService::getZarnAccounts()
{
    const std::optional<QString> text = co_await read(QString::fromLatin1(kZarnAccounts));
    if (!text)
        co_return QList<ZarnAccount>();
    QList<ZarnAccount> accounts;
    // Carries the error out of the handler, because co_await is not allowed inside a catch block
    // and the backup has to be awaited.
    QString problem;
    try {
        accounts = parseAccounts(*text);
    } catch (...) {
        problem = exceptionText(std::current_exception());
    }
    if (problem.isEmpty()) {
        for (const ZarnAccount& account : std::as_const(accounts))
            logger().registerSecret(account.apiKey);
        co_return accounts;
    }
    logger().error(QStringLiteral("Failed to parse ZARN accounts"), problem);
    try {
        co_await keepUnreadableAccounts(*text);
    } catch (...) {
        // Already logged by the write; saveZarnAccounts tries again and refuses to overwrite.
    }
    // Unreadable text gives the same empty list as no stored accounts; the difference shows in the
    // log and in the backup.
    co_return QList<ZarnAccount>();
}

QCoro::Task<> SecureStorageService::saveZarnAccounts(QList<ZarnAccount> accounts)
{
    const QString key = QString::fromLatin1(kZarnAccounts);
    // An error from this read ends the save, so text that could not be examined is not replaced.
    const std::optional<QString> previous = co_await read(key);
    if (previous) {
        bool readable = true;
        try {
            // Parsed only to see whether it throws; the resulting list is discarded.
            parseAccounts(*previous);
        } catch (...) {
            readable = false;
        }
        if (!readable)
            co_await keepUnreadableAccounts(*previous);
    }
    Json array = Json::array();
    for (const ZarnAccount& account : std::as_const(accounts)) {
        // write does not register the account text as a secret, so each key has to be registered
        // here before it is stored.
        logger().registerSecret(account.apiKey);
        array.push_back(account.toMap());
    }
    // An empty list is stored as "[]" and does not remove the key; getZarnAccounts reads it back
    // as a list without accounts.
    co_await write(key, QString::fromStdString(array.dump()));
}

}  // namespace zarn

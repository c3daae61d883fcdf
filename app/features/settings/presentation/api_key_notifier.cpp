/*
 * Keeps the masked view of the stored API keys, the ZARN accounts and the backend URL, and carries
 * out the changes to them one at a time. A public operation waits for its turn, writes to the
 * storage or settings, and then load() reads everything back into a new state. setState() compares
 * the old and new states and emits signals for what differs. The inner steps load(), deleteKey()
 * and doSwitch() do not take the turn themselves, so their callers must hold it already.
 */
#include "api_key_notifier.h"

#include "core/errors/exceptions.h"
#include "core/logging/logger_service.h"
#include "core/qml/qml_instance.h"
#include "core/services/analytics_service.h"
#include "core/services/bundled_mcp_service.h"
#include "core/services/http_service.h"
#include "core/services/secure_storage_service.h"
#include "core/services/service_locator.h"
#include "core/services/settings_service.h"
#include "core/utils/fire_and_forget.h"

#include <QCoroSignal>
#include <QUuid>
#include <QVariantMap>
#include <stdexcept>

namespace zarn {

// For example, "abcd1234" is shown as four bullets and "1234". A key of fewer than four characters
// gives bullets alone, so its length and characters stay hidden.
QString maskApiKey(const QString& key)
{
    static const QString bullets = QStringLiteral("••••");
    if (key.size() < 4)
        return bullets;
    return bullets + key.right(4);
}

// An empty stored key counts as no key, so it does not make hasAnyKey() true.
std::optional<QString> maskedKeyOrNone(const std::optional<QString>& key)
{
    if (!key || key->isEmpty())
        return std::nullopt;
    return maskApiKey(*key);
}

// Holds the holder's turn while it lives.
class ApiKeyTurn {
public:
    // Does not take the turn, only gives it back. It must be created right after waitForTurn()
    // returns, with no co_await in between; the destructor then releases the turn on each way out
    // of the coroutine, exceptions included.
    explicit ApiKeyTurn(ApiKeyNotifier* holder) : m_holder(holder) {}
    ~ApiKeyTurn() { m_holder->releaseTurn(); }
    // A copy would release the turn a second time, possibly while another operation holds it.
    ApiKeyTurn(const ApiKeyTurn&) = delete;
    ApiKeyTurn& operator=(const ApiKeyTurn&) = delete;

private:
    ApiKeyNotifier* m_holder;
};

namespace {

// Must be called inside a catch block, since there is no current exception elsewhere.
QString currentError() { return exceptionText(std::current_exception()); }

// The lookup of an account id that the list does not hold.
class NoSuchAccount : public std::logic_error {
public:
    NoSuchAccount() : std::logic_error("Bad state: No account with that id") {}
};

}  // namespace

ApiKeyNotifier::ApiKeyNotifier(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies))
{
    // An empty configured address falls back to the production one; resetZarnBackendUrl() later
    // writes the value chosen here.
    m_defaultBackendUrl = m_deps.defaultBackendUrl.isEmpty() ? SettingsService::productionBackendUrl() : m_deps.defaultBackendUrl;
    // A constructor cannot await, so the first load is started and left to finish on its own. The
    // notifier can therefore be in use before the stored keys have arrived.
    fireAndForget(reload());
}

ApiKeyNotifier::~ApiKeyNotifier() = default;

// The injected logger comes first; the service locator is asked only when none was given.
LoggerService& ApiKeyNotifier::logger() const { return m_deps.logger ? *m_deps.logger : serviceLocator().get<LoggerService>(); }

// Not reentrant: an operation that already holds the turn and calls this again would wait for
// itself forever.
QCoro::Task<> ApiKeyNotifier::waitForTurn()
{
    // A loop, because one release can wake several waiters. The first to resume sets the flag, and
    // the others find it set and wait again. Nothing suspends between the last test and setting
    // the flag, so two waiters on the same thread cannot both get through.
    while (m_busy)
        co_await qCoro(this, &ApiKeyNotifier::turnReleased);
    m_busy = true;
}

void ApiKeyNotifier::releaseTurn()
{
    // Cleared before the signal, because a waiter may resume inside the emit and would otherwise
    // still find the notifier busy.
    m_busy = false;
    Q_EMIT turnReleased();
}

void ApiKeyNotifier::setState(ApiKeyState next)
{
    // An equal state emits nothing, so a reload without changes does not disturb the listeners
    // beyond the loading flag.
    if (next == m_state)
        return;
    // The new state is in place before the first signal, so a handler that reads the properties
    // sees the new values.
    const ApiKeyState before = std::exchange(m_state, std::move(next));
    if (before.maskedGeminiKey != m_state.maskedGeminiKey)
        Q_EMIT maskedGeminiKeyChanged();
    if (before.maskedOpenAiKey != m_state.maskedOpenAiKey)
        Q_EMIT maskedOpenAiKeyChanged();
    if (before.maskedClaudeKey != m_state.maskedClaudeKey)
        Q_EMIT maskedClaudeKeyChanged();
    if (before.maskedZarnKey != m_state.maskedZarnKey)
        Q_EMIT maskedZarnKeyChanged();
    if (before.backendUrl != m_state.backendUrl)
        Q_EMIT backendUrlChanged();
    // A row holds both the account data and the active mark, so a change of either one rebuilds
    // the rows. They are set before activeZarnAccountIdChanged, so a handler of that signal finds
    // the list up to date.
    if (before.zarnAccounts != m_state.zarnAccounts || before.activeZarnAccountId != m_state.activeZarnAccountId)
        m_zarnAccounts->setRows(zarnAccountRows());
    if (before.activeZarnAccountId != m_state.activeZarnAccountId)
        Q_EMIT activeZarnAccountIdChanged();
    if (before.isLoading != m_state.isLoading)
        Q_EMIT isLoadingChanged();
    if (before.error != m_state.error)
        Q_EMIT errorChanged();
    // Compares the derived value and not the keys: replacing one Gemini key with another changes
    // its mask but not whether a key exists, so this signal stays silent.
    const bool hadKey = before.maskedGeminiKey || before.maskedOpenAiKey || before.maskedClaudeKey || before.maskedZarnKey;
    if (hadKey != hasAnyKey())
        Q_EMIT hasAnyKeyChanged();
    // Comes last, once for each actual change, after the signals of the single properties.
    Q_EMIT stateChanged();
}

bool ApiKeyNotifier::hasAnyKey() const
{
    return m_state.maskedGeminiKey || m_state.maskedOpenAiKey || m_state.maskedClaudeKey || m_state.maskedZarnKey;
}

QList<ZarnAccountListModel::Row> ApiKeyNotifier::zarnAccountRows() const
{
    QList<ZarnAccountListModel::Row> rows;
    // The key enters the row masked, so the list model does not get the plain text. Without an
    // active id no row is marked.
    for (const ZarnAccount& account : m_state.zarnAccounts)
        rows.append({account.id, account.name, maskApiKey(account.apiKey),
                     m_state.activeZarnAccountId && *m_state.activeZarnAccountId == account.id});
    return rows;
}

// Returns without waiting for the result; if another operation is running, the reload queues
// behind it.
void ApiKeyNotifier::refresh() { fireAndForget(reload()); }

QCoro::Task<> ApiKeyNotifier::reload()
{
    co_await waitForTurn();
    ApiKeyTurn turn(this);
    co_await load();
}

// Expects the caller to hold the turn, because it suspends between reads and a concurrent write
// could otherwise mix old and new values in one state.
QCoro::Task<> ApiKeyNotifier::load()
{
    // Starts from a copy, so the old keys and accounts stay visible while the new ones are read;
    // only the error is cleared.
    ApiKeyState loading = m_state;
    loading.isLoading = true;
    loading.error.reset();
    setState(std::move(loading));
    try {
        SecureStorageService& store = *m_deps.secureStorage;
        const std::optional<QString> gemini = co_await store.getGeminiApiKey();
        const std::optional<QString> openAi = co_await store.getOpenAiApiKey();
        const std::optional<QString> claude = co_await store.getClaudeApiKey();
        const std::optional<QString> zarn = co_await store.getZarnApiKey();
        const QString url = m_deps.settings->zarnBackendUrl();
        QList<ZarnAccount> accounts = co_await store.getZarnAccounts();
        const std::optional<QString> active = co_await store.getActiveZarnAccountId();
        // Filled only after the reads above have succeeded, so no half-read state is shown. Being
        // new and not a copy, it also returns isLoading and error to their initial values.
        ApiKeyState loaded;
        loaded.maskedGeminiKey = maskedKeyOrNone(gemini);
        loaded.maskedOpenAiKey = maskedKeyOrNone(openAi);
        loaded.maskedClaudeKey = maskedKeyOrNone(claude);
        loaded.maskedZarnKey = maskedKeyOrNone(zarn);
        loaded.backendUrl = url;
        loaded.zarnAccounts = std::move(accounts);
        loaded.activeZarnAccountId = active;
        setState(std::move(loaded));
        logger().info(QStringLiteral("API keys loaded"));
    } catch (...) {
        logger().error(QStringLiteral("Failed to load API keys"), currentError());
        // Keeps the last shown keys and accounts and adds the error. The exception ends here, so a
        // failed reload does not turn a completed save or delete into a failure for its caller.
        ApiKeyState failed = m_state;
        failed.isLoading = false;
        failed.error = QStringLiteral("Failed to load API keys");
        setState(std::move(failed));
    }
}

QCoro::Task<bool> ApiKeyNotifier::saveGeminiKey(QString key) { return saveKey(Provider::gemini, std::move(key)); }
QCoro::Task<bool> ApiKeyNotifier::saveOpenAiKey(QString key) { return saveKey(Provider::openAi, std::move(key)); }
QCoro::Task<bool> ApiKeyNotifier::saveClaudeKey(QString key) { return saveKey(Provider::claude, std::move(key)); }

QCoro::Task<bool> ApiKeyNotifier::saveKey(Provider provider, QString key)
{
    struct Texts {
        const char* attempting;
        const char* word;
        const char* success;
        const char* failure;
    };
    static const Texts gemini{"Attempting to save Gemini API key...", "gemini", "Gemini API key saved successfully",
                              "Failed to save Gemini API key"};
    static const Texts openAi{"Attempting to save OpenAI API key...", "openai", "OpenAI API key saved successfully",
                              "Failed to save OpenAI API key"};
    static const Texts claude{"Attempting to save Claude API key...", "claude", "Claude API key saved successfully",
                              "Failed to save Claude API key"};
    // The last branch takes whatever is neither Gemini nor OpenAI, so a new provider needs its own
    // branch both here and in the saving step below.
    const Texts& texts = provider == Provider::gemini ? gemini : provider == Provider::openAi ? openAi : claude;

    co_await waitForTurn();
    ApiKeyTurn turn(this);
    const QString failureText = QString::fromUtf8(texts.failure);
    try {
        logger().info(QString::fromUtf8(texts.attempting));
        SecureStorageService& store = *m_deps.secureStorage;
        if (provider == Provider::gemini)
            co_await store.saveGeminiApiKey(key);
        else if (provider == Provider::openAi)
            co_await store.saveOpenAiApiKey(key);
        else
            co_await store.saveClaudeApiKey(key);
        // Analytics is optional and gets the provider's word, not the key. It comes after the
        // write, so a failed save is not counted.
        if (m_deps.analytics)
            m_deps.analytics->logApiKeyAdded(QString::fromUtf8(texts.word));
        logger().info(QString::fromUtf8(texts.success));
        // Reads the key back from the storage, so the mask shown is that of what was really
        // stored.
        co_await load();
        co_return true;
    } catch (...) {
        const QString error = currentError();
        logger().error(failureText, error);
        // Only the error changes in the copy: the previous mask stays, since the failed save has
        // not been loaded.
        ApiKeyState failed = m_state;
        failed.error = failureText + QStringLiteral(": ") + error;
        setState(std::move(failed));
    }
    co_return false;
}

// Takes the turn and leaves the work to deleteKey(), as the three deletes below do. The split lets
// removeZarnAccount() use deleteKey() while it already holds the turn.
QCoro::Task<bool> ApiKeyNotifier::deleteGeminiKey()
{
    co_await waitForTurn();
    ApiKeyTurn turn(this);
    const bool done = co_await deleteKey(StoredKey::gemini);
    co_return done;
}

QCoro::Task<bool> ApiKeyNotifier::deleteOpenAiKey()
{
    co_await waitForTurn();
    ApiKeyTurn turn(this);
    const bool done = co_await deleteKey(StoredKey::openAi);
    co_return done;
}

QCoro::Task<bool> ApiKeyNotifier::deleteClaudeKey()
{
    co_await waitForTurn();
    ApiKeyTurn turn(this);
    const bool done = co_await deleteKey(StoredKey::claude);
    co_return done;
}

// Removes just the active key entry; the account list and the active account id are not touched
// here.
QCoro::Task<bool> ApiKeyNotifier::deleteZarnKey()
{
    co_await waitForTurn();
    ApiKeyTurn turn(this);
    const bool done = co_await deleteKey(StoredKey::zarn);
    co_return done;
}

// The caller must hold the turn. On success the state has been reloaded by the time this returns.
QCoro::Task<bool> ApiKeyNotifier::deleteKey(StoredKey which)
{
    struct Texts {
        const char* entry;
        const char* success;
        const char* failure;
    };
    // Indexed by the numeric value of StoredKey, so the rows must stay in the order of that enum,
    // and a new enum value needs a row here.
    static const Texts texts[] = {
        {SecureStorageService::kGeminiApiKey, "Gemini API key deleted", "Failed to delete Gemini API key"},
        {SecureStorageService::kOpenAiApiKey, "OpenAI API key deleted", "Failed to delete OpenAI API key"},
        {SecureStorageService::kClaudeApiKey, "Claude API key deleted", "Failed to delete Claude API key"},
        {SecureStorageService::kZarnApiKey, "ZARN API key deleted", "Failed to delete ZARN API key"},
    };
    const Texts& text = texts[static_cast<int>(which)];
    const QString entry = QString::fromUtf8(text.entry);
    const QString successLog = QString::fromUtf8(text.success);
    const QString failureLog = QString::fromUtf8(text.failure);
    try {
        co_await m_deps.secureStorage->remove(entry);
        logger().info(successLog);
        co_await load();
        co_return true;
    } catch (...) {
        // Unlike a failed save, this sets no error in the state; the caller learns of it from the
        // false answer.
        logger().error(failureLog, currentError());
    }
    co_return false;
}

QCoro::Task<bool> ApiKeyNotifier::deleteAllKeys()
{
    co_await waitForTurn();
    ApiKeyTurn turn(this);
    // Remembers the outcome across the reload, which runs in both cases and would otherwise hide
    // it.
    bool deleted = false;
    try {
        co_await m_deps.secureStorage->deleteAllApiKeys();
        logger().info(QStringLiteral("All API keys deleted"));
        deleted = true;
    } catch (...) {
        logger().error(QStringLiteral("Failed to delete all API keys"), currentError());
    }
    // Also after a failure: some of the four may be gone, and the page must not show them still.
    co_await load();
    co_return deleted;
}

QCoro::Task<bool> ApiKeyNotifier::addZarnAccount(QString name, QString apiKey)
{
    co_await waitForTurn();
    ApiKeyTurn turn(this);
    try {
        logger().info(QStringLiteral("Adding new ZARN account: ") + name);
        ZarnAccount account;
        // A random id identifies the account, so two accounts may share a name or a key and still
        // be switched and removed separately.
        account.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        account.name = name;
        account.apiKey = apiKey;
        account.createdAt = QDateTime::currentDateTime();
        // The stored list, not the shown one: after a failed load the shown list is not what is
        // stored, and writing it back would lose accounts.
        QList<ZarnAccount> accounts = co_await m_deps.secureStorage->getZarnAccounts();
        accounts.append(account);
        co_await m_deps.secureStorage->saveZarnAccounts(accounts);
        // Shows the stored list at once, so the new account is visible even if the following
        // switch or reload fails.
        ApiKeyState added = m_state;
        added.zarnAccounts = accounts;
        setState(std::move(added));
        // The first account becomes active right away: an empty list grows to one entry and
        // doSwitch() stores its key and id. With a second account the size is 2, and the active
        // one stays as it was.
        if (accounts.size() == 1)
            co_await doSwitch(account.id);
        else
            co_await load();
        logger().info(QStringLiteral("ZARN account added successfully"));
        co_return true;
    } catch (...) {
        const QString error = currentError();
        logger().error(QStringLiteral("Failed to add ZARN account"), error);
        ApiKeyState failed = m_state;
        failed.error = QStringLiteral("Failed to add ZARN account: ") + error;
        setState(std::move(failed));
    }
    co_return false;
}

QCoro::Task<bool> ApiKeyNotifier::switchZarnAccount(QString accountId)
{
    co_await waitForTurn();
    ApiKeyTurn turn(this);
    const bool switched = co_await doSwitch(accountId);
    co_return switched;
}

// The caller must hold the turn; the add and remove operations rely on this when they switch as
// part of their own work.
QCoro::Task<bool> ApiKeyNotifier::doSwitch(QString accountId)
{
    try {
        logger().info(QStringLiteral("Switching to ZARN account: ") + accountId);
        // Looks the id up in the stored list, so the switch also works when the shown list is out
        // of date.
        const QList<ZarnAccount> accounts = co_await m_deps.secureStorage->getZarnAccounts();
        const auto found = std::find_if(accounts.cbegin(), accounts.cend(),
                                        [&accountId](const ZarnAccount& account) { return account.id == accountId; });
        if (found == accounts.cend())
            throw NoSuchAccount();
        const ZarnAccount account = *found;
        // Both writes come before the servers are reinitialized, so that the storage already holds
        // the new account's key and id at that moment. If a write throws, the servers are left as
        // they were.
        co_await m_deps.secureStorage->saveZarnApiKey(account.apiKey);
        co_await m_deps.secureStorage->saveActiveZarnAccountId(account.id);
        // Optional; without the callback only the storage and the shown state change.
        if (m_deps.reinitializeServers)
            co_await m_deps.reinitializeServers();
        logger().info(QStringLiteral("Switched ZARN account successfully"));
        co_await load();
        co_return true;
    } catch (...) {
        const QString error = currentError();
        logger().error(QStringLiteral("Failed to switch ZARN account"), error);
        ApiKeyState failed = m_state;
        failed.error = QStringLiteral("Failed to switch ZARN account: ") + error;
        setState(std::move(failed));
    }
    co_return false;
}

QCoro::Task<bool> ApiKeyNotifier::removeZarnAccount(QString accountId)
{
    co_await waitForTurn();
    ApiKeyTurn turn(this);
    try {
        logger().info(QStringLiteral("Removing ZARN account: ") + accountId);
        QList<ZarnAccount> accounts = co_await m_deps.secureStorage->getZarnAccounts();
        // An unknown id removes nothing: the same list is written back and the call still
        // succeeds, so removing an account twice does no harm.
        accounts.removeIf([&accountId](const ZarnAccount& account) { return account.id == accountId; });
        co_await m_deps.secureStorage->saveZarnAccounts(accounts);
        // Read from the storage and not from m_state, which may be out of date after a failed
        // load.
        const std::optional<QString> active = co_await m_deps.secureStorage->getActiveZarnAccountId();
        if (active && *active == accountId) {
            if (!accounts.isEmpty()) {
                // Removing the active account hands its role to the first one left: with A, B and
                // C stored and B active, removing B makes A active. doSwitch() also replaces the
                // stored key and reloads the state.
                co_await doSwitch(accounts.first().id);
            } else {
                // With the last account gone its key must go too. deleteKey() reloads on its own,
                // but the old active id is still stored at that point, so that reload is not the
                // final one.
                co_await deleteKey(StoredKey::zarn);
                const QString none;
                co_await m_deps.secureStorage->saveActiveZarnAccountId(none);
                // After the last write, so that no stale active id stays on screen.
                co_await load();
            }
        } else {
            // An inactive account was removed, so the key in use and the servers stay as they are
            // and only the list is read again.
            co_await load();
        }
        logger().info(QStringLiteral("ZARN account removed successfully"));
        co_return true;
    } catch (...) {
        const QString error = currentError();
        logger().error(QStringLiteral("Failed to remove ZARN account"), error);
        ApiKeyState failed = m_state;
        failed.error = QStringLiteral("Failed to remove ZARN account: ") + error;
        setState(std::move(failed));
    }
    co_return false;
}

QCoro::Task<bool> ApiKeyNotifier::saveZarnBackendUrl(QString url)
{
    co_await waitForTurn();
    ApiKeyTurn turn(this);
    try {
        // The address is passed through sanitizeUrl() before it reaches the log.
        logger().info(QStringLiteral("Attempting to save ZARN backend URL: ") + LoggerService::sanitizeUrl(url));
        // The setting is stored first. If that throws, the HTTP side and the servers keep working
        // with the previous address. Otherwise the base URL is updated before the servers are
        // reinitialized.
        co_await m_deps.settings->setZarnBackendUrl(url);
        if (m_deps.updateBaseUrl)
            m_deps.updateBaseUrl(url);
        if (m_deps.reinitializeServers)
            co_await m_deps.reinitializeServers();
        logger().info(QStringLiteral("ZARN backend URL saved successfully"));
        co_await load();
        co_return true;
    } catch (...) {
        const QString error = currentError();
        logger().error(QStringLiteral("Failed to save ZARN backend URL"), error);
        ApiKeyState failed = m_state;
        // The shown backend URL stays the last loaded one, and only the error text is added.
        failed.error = QStringLiteral("Failed to save ZARN backend URL: ") + error;
        setState(std::move(failed));
    }
    co_return false;
}

QCoro::Task<bool> ApiKeyNotifier::resetZarnBackendUrl()
{
    co_await waitForTurn();
    ApiKeyTurn turn(this);
    try {
        // Uses the default chosen in the constructor, so a configured address takes precedence
        // over the production one here too.
        const QString url = m_defaultBackendUrl;
        co_await m_deps.settings->setZarnBackendUrl(url);
        if (m_deps.updateBaseUrl)
            m_deps.updateBaseUrl(url);
        logger().info(QStringLiteral("ZARN backend URL reset to default"));
        co_await load();
        co_return true;
    } catch (...) {
        // A failed reset is only logged and sets no error in the state; the false answer is the
        // caller's sign.
        logger().error(QStringLiteral("Failed to reset ZARN backend URL"), currentError());
    }
    co_return false;
}

ApiKeyNotifier& apiKeyProvider()
{
    // Created on the first call and then reused. The services fetched directly below must be
    // registered with the locator by then. The notifier is not deleted here, so the pointers it is
    // given must stay valid as long as it is in use.
    static ApiKeyNotifier* entry = [] {
        ServiceLocator& services = serviceLocator();
        ApiKeyNotifier::Dependencies deps;
        deps.secureStorage = &services.get<SecureStorageService>();
        deps.settings = &services.get<SettingsService>();
        deps.logger = &services.get<LoggerService>();
        deps.analytics = &services.get<AnalyticsService>();
        // This callback and the next look their service up when they run, so neither service is
        // needed while the notifier is being created.
        deps.reinitializeServers = [] { return serviceLocator().get<BundledMcpService>().reinitializeWithNewKeys(); };
        deps.updateBaseUrl = [](const QString& url) { serviceLocator().get<HttpService>().updateBaseUrl(url); };
        // The constructor starts loading at once, so the dependencies must be complete before this
        // line.
        return new ApiKeyNotifier(std::move(deps));
    }();
    return *entry;
}

}  // namespace zarn

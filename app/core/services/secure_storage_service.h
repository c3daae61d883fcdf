#pragma once

#include "../errors/exceptions.h"
#include "../models/zarn_account.h"
#include "../../platform/secret_store.h"

#include <QCoroTask>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace zarn {


// The secure store failed: it cannot be reached, refused access, failed otherwise, or is used before
// SecureStorageService::init.
class SecureStorageException : public AppException {
public:
    enum class Kind { Unavailable, AccessDenied, Failed, NotInitialized };
    SecureStorageException(Kind kind, QString message) : AppException(std::move(message)), m_kind(kind) { refreshWhat(); }
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// The secrets of the application (model and backend API keys, backend accounts, secret MCP input
// values) in the encrypted store of the user's account. Every access is logged by key name only;
// every value read or written is registered with the logger so that it is masked wherever it might
// appear later. Failures of the store are logged and rethrown as SecureStorageException.
class SecureStorageService {
public:
    static constexpr const char* kGeminiApiKey = "gemini_api_key";
    static constexpr const char* kOpenAiApiKey = "openai_api_key";
    static constexpr const char* kClaudeApiKey = "claude_api_key";
    static constexpr const char* kZarnApiKey = "zarn_api_key";
    static constexpr const char* kZarnAccounts = "zarn_accounts";
    static constexpr const char* kActiveZarnAccountId = "active_zarn_account_id";
    static constexpr const char* kMcpInputPrefix = "mcp_input_";
    // Unreadable account data is kept under this prefix plus a hash of the text before anything
    // can overwrite it.
    static constexpr const char* kZarnAccountsBackupPrefix = "zarn_accounts_backup_";

    SecureStorageService();
    ~SecureStorageService();

    // Binds the store: the system keychain when none is given (tests give a fake). A second call
    // throws std::logic_error. Binding does not contact the store; the first operation does.
    void init(std::unique_ptr<SecretStore> store = nullptr);
    bool isInitialized() const { return m_store != nullptr; }

    QCoro::Task<std::optional<QString>> read(QString key);
    QCoro::Task<> write(QString key, QString value);
    QCoro::Task<> remove(QString key);
    QCoro::Task<bool> containsKey(QString key);

    QCoro::Task<std::optional<QString>> getGeminiApiKey();
    QCoro::Task<> saveGeminiApiKey(QString value);
    QCoro::Task<std::optional<QString>> getOpenAiApiKey();
    QCoro::Task<> saveOpenAiApiKey(QString value);
    QCoro::Task<std::optional<QString>> getClaudeApiKey();
    QCoro::Task<> saveClaudeApiKey(QString value);
    QCoro::Task<std::optional<QString>> getZarnApiKey();
    QCoro::Task<> saveZarnApiKey(QString value);
    QCoro::Task<std::optional<QString>> getMcpInput(QString inputId);
    QCoro::Task<> saveMcpInput(QString inputId, QString value);
    QCoro::Task<> deleteMcpInput(QString inputId);
    QCoro::Task<std::optional<QString>> getActiveZarnAccountId();
    QCoro::Task<> saveActiveZarnAccountId(QString accountId);

    // Deletes the four API keys in the order gemini, openai, claude, zarn. Accounts, the active
    // account id and MCP input values stay.
    QCoro::Task<> deleteAllApiKeys();

    // An absent entry reads as an empty list. Unreadable text (not a JSON array of valid account
    // objects) is logged as "Failed to parse ZARN accounts", copied under a backup key, and reads as
    // an empty list.
    QCoro::Task<QList<ZarnAccount>> getZarnAccounts();
    // Writes the accounts as a JSON array. Unreadable text stored before is first copied under its
    // backup key; when that copy fails, nothing is overwritten and the error reaches the caller.
    QCoro::Task<> saveZarnAccounts(QList<ZarnAccount> accounts);

    // The backup key for a given unreadable text.
    static QString backupKeyFor(const QString& unreadableText);

private:
    SecretStore& store();
    QCoro::Task<std::optional<QString>> readFromStore(QString key);
    QCoro::Task<> keepUnreadableAccounts(QString text);

    std::unique_ptr<SecretStore> m_store;
    // The reads under way, by key. A read of a key that is already being read waits for that read
    // instead of queueing the same request again: start-up reads the same keys from several steps at
    // once, and the keyring answers one request at a time. A write or delete of the key ends the
    // sharing, so that no read started after it gets a value from before it.
    struct RunningRead {
        quint64 id = 0;
        QFuture<std::optional<QString>> result;
    };
    QHash<QString, RunningRead> m_runningReads;
    quint64 m_lastReadId = 0;
};

}  // namespace zarn

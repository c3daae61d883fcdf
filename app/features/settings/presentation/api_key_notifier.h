#pragma once

#include "api_key_state.h"
#include "zarn_account_list_model.h"

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace zarn {

class AnalyticsService;
class LoggerService;
class SecureStorageService;
class SettingsService;

// The state holder of the API keys page (QML singleton `ApiKeyProvider`): the model providers' keys,
// the backend address and the backend accounts. It keeps nothing of its own: every value lives in
// the secure store or the settings, and it reads them all again after every change. Operations run
// one after another, so a later load never shows an older state; none throws to its caller.
class ApiKeyNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString maskedGeminiKey READ maskedGeminiKey NOTIFY maskedGeminiKeyChanged)
    Q_PROPERTY(QString maskedOpenAiKey READ maskedOpenAiKey NOTIFY maskedOpenAiKeyChanged)
    Q_PROPERTY(QString maskedClaudeKey READ maskedClaudeKey NOTIFY maskedClaudeKeyChanged)
    Q_PROPERTY(QString maskedZarnKey READ maskedZarnKey NOTIFY maskedZarnKeyChanged)
    Q_PROPERTY(QString backendUrl READ backendUrl NOTIFY backendUrlChanged)
    // The default backend address (what the settings give when none is stored).
    Q_PROPERTY(QString defaultBackendUrl READ defaultBackendUrl CONSTANT)
    // One map per account, in stored order: {id, name, maskedKey, active}. The key itself stays here.
    Q_PROPERTY(zarn::ZarnAccountListModel* zarnAccounts READ zarnAccounts CONSTANT)
    Q_PROPERTY(QString activeZarnAccountId READ activeZarnAccountId NOTIFY activeZarnAccountIdChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    // Whether any of the four keys is stored (the page offers "Delete All API Keys").
    Q_PROPERTY(bool hasAnyKey READ hasAnyKey NOTIFY hasAnyKeyChanged)
public:
    struct Dependencies {
        SecureStorageService* secureStorage = nullptr;
        SettingsService* settings = nullptr;
        LoggerService* logger = nullptr;  // the process-wide logger when not given
        AnalyticsService* analytics = nullptr;  // no usage events when not given
        // Prepares the shipped MCP servers again with the keys now stored; throws on failure.
        std::function<QCoro::Task<>()> reinitializeServers;
        // Points the shared backend client at a new base address at once.
        std::function<void(const QString&)> updateBaseUrl;
        // The default backend address; the settings' production address when not given.
        QString defaultBackendUrl;
    };

    // Starts a load without waiting for it.
    explicit ApiKeyNotifier(Dependencies dependencies, QObject* parent = nullptr);
    ~ApiKeyNotifier() override;

    const ApiKeyState& state() const { return m_state; }

    QCoro::Task<bool> saveGeminiKey(QString key);
    QCoro::Task<bool> saveOpenAiKey(QString key);
    QCoro::Task<bool> saveClaudeKey(QString key);
    QCoro::Task<bool> deleteGeminiKey();
    QCoro::Task<bool> deleteOpenAiKey();
    QCoro::Task<bool> deleteClaudeKey();
    QCoro::Task<bool> deleteZarnKey();
    // The four keys; accounts and the active id stay. False when the secure store failed.
    QCoro::Task<bool> deleteAllKeys();
    QCoro::Task<bool> addZarnAccount(QString name, QString apiKey);
    QCoro::Task<bool> switchZarnAccount(QString accountId);
    QCoro::Task<bool> removeZarnAccount(QString accountId);
    QCoro::Task<bool> saveZarnBackendUrl(QString url);
    QCoro::Task<bool> resetZarnBackendUrl();
    // Reads every value again (the page does so when it opens: onboarding may have stored keys).
    QCoro::Task<> reload();
    Q_INVOKABLE void refresh();

    QString maskedGeminiKey() const { return m_state.maskedGeminiKey.value_or(QString()); }
    QString maskedOpenAiKey() const { return m_state.maskedOpenAiKey.value_or(QString()); }
    QString maskedClaudeKey() const { return m_state.maskedClaudeKey.value_or(QString()); }
    QString maskedZarnKey() const { return m_state.maskedZarnKey.value_or(QString()); }
    QString backendUrl() const { return m_state.backendUrl.value_or(QString()); }
    QString defaultBackendUrl() const { return m_defaultBackendUrl; }
    ZarnAccountListModel* zarnAccounts() const { return m_zarnAccounts; }
    QString activeZarnAccountId() const { return m_state.activeZarnAccountId.value_or(QString()); }
    bool isLoading() const { return m_state.isLoading; }
    QString error() const { return m_state.error.value_or(QString()); }
    bool hasAnyKey() const;

Q_SIGNALS:
    void stateChanged();
    void maskedGeminiKeyChanged();
    void maskedOpenAiKeyChanged();
    void maskedClaudeKeyChanged();
    void maskedZarnKeyChanged();
    void backendUrlChanged();
    void activeZarnAccountIdChanged();
    void isLoadingChanged();
    void errorChanged();
    void hasAnyKeyChanged();
    // The running operation has ended; the next waiting one may start.
    void turnReleased();

private:
    enum class Provider { gemini, openAi, claude };
    enum class StoredKey { gemini, openAi, claude, zarn };
    friend class ApiKeyTurn;

    // Waits until no other operation runs; the caller then holds the turn through an ApiKeyTurn.
    QCoro::Task<> waitForTurn();
    void releaseTurn();
    void setState(ApiKeyState next);
    LoggerService& logger() const;

    // The operations themselves; the public ones take the turn first.
    QCoro::Task<> load();
    QCoro::Task<bool> saveKey(Provider provider, QString key);
    QCoro::Task<bool> deleteKey(StoredKey which);
    QCoro::Task<bool> doSwitch(QString accountId);

    QList<ZarnAccountListModel::Row> zarnAccountRows() const;

    Dependencies m_deps;
    QString m_defaultBackendUrl;
    ApiKeyState m_state;
    bool m_busy = false;
    ZarnAccountListModel* m_zarnAccounts = new ZarnAccountListModel(this);
};

// The `apiKeyProvider` entry: the application's holder over the registered services, built on first
// use and kept for the life of the process.
ApiKeyNotifier& apiKeyProvider();

}  // namespace zarn

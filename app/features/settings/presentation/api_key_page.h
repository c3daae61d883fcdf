#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace zarn {

class AppLocalizations;
class ApiKeyNotifier;
class LanguageNotifier;

// What the API keys page and its backend card do besides showing the holder's state: the checks of
// their dialogs' fields, and each change with its outcome as the page shows it: a transient message
// through `notice` (green for the successes the page marks so), a failure through `failed` for the
// error dialog. Outcomes that arrive after the page has gone are dropped.
class ApiKeyPage : public QObject {
    Q_OBJECT
    QML_ELEMENT
public:
    static constexpr int kNoticeMs = 4000;
    static constexpr int kCopiedNoticeMs = 2000;
    static constexpr int kAddressNoticeMs = 3000;

    // The installed holder and language unless given.
    explicit ApiKeyPage(QObject* parent = nullptr);
    ApiKeyPage(ApiKeyNotifier* holder, LanguageNotifier* language, QObject* parent = nullptr);

    // The checks: the error text to show under the field, empty when the text is valid.
    Q_INVOKABLE QString validateApiKey(const QString& text) const;
    Q_INVOKABLE QString validateAccountName(const QString& text) const;
    Q_INVOKABLE QString validateBackendUrl(const QString& text) const;
    // Whether saving the address would send the backend key unencrypted: plain http to a host other
    // than this computer.
    Q_INVOKABLE static bool isUnencryptedRemote(const QString& url);
    // The provider's page where keys are issued ("gemini", "openai", "claude").
    Q_INVOKABLE static QString keyPageAddress(const QString& provider);

    // The changes; `provider` is "gemini", "openai" or "claude".
    Q_INVOKABLE void saveKey(const QString& provider, const QString& key);
    Q_INVOKABLE void deleteKey(const QString& provider);
    Q_INVOKABLE void deleteAllKeys();
    Q_INVOKABLE void addAccount(const QString& name, const QString& key);
    Q_INVOKABLE void switchAccount(const QString& accountId);
    Q_INVOKABLE void removeAccount(const QString& accountId);
    Q_INVOKABLE void saveBackendUrl(const QString& url);
    Q_INVOKABLE void resetBackendUrl();
    // Puts the text on the clipboard, also while the field hides it.
    Q_INVOKABLE void copyToClipboard(const QString& text);

    // The same changes, awaitable (tests).
    QCoro::Task<> runSaveKey(QString provider, QString key);
    QCoro::Task<> runDeleteKey(QString provider);
    QCoro::Task<> runDeleteAllKeys();
    QCoro::Task<> runAddAccount(QString name, QString key);
    QCoro::Task<> runRemoveAccount(QString accountId);
    QCoro::Task<> runSaveBackendUrl(QString url);
    QCoro::Task<> runResetBackendUrl();

Q_SIGNALS:
    void notice(const QString& text, int durationMs, bool success);
    void failed(const QString& message);

private:
    const AppLocalizations& texts() const;

    QPointer<ApiKeyNotifier> m_holder;
    QPointer<LanguageNotifier> m_language;
};

}  // namespace zarn

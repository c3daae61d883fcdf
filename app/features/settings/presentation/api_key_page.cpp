/*
 * Checks typed keys and addresses for the page and carries its changes to the holder. An invokable
 * change starts a run coroutine through fireAndForget; the coroutine awaits the holder's bool,
 * makes sure the page still exists, then emits either notice or failed. Switching an account is
 * the exception, handing the holder's task over directly and emitting nothing. The validators
 * touch no stored value, and the changes do not call them.
 */
#include "api_key_page.h"

#include "api_key_notifier.h"
#include "core/qml/qml_instance.h"
#include "core/state/language_notifier.h"
#include "core/utils/fire_and_forget.h"
#include "core/utils/validators.h"
#include "l10n/app_localizations.h"
#include "settings_home.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHostAddress>
#include <QUrl>

namespace zarn {

ApiKeyPage::ApiKeyPage(QObject* parent)
    : ApiKeyPage(QmlInstance<ApiKeyNotifier>::handedOut(), QmlInstance<LanguageNotifier>::handedOut(), parent)
{
}

// Neither object is owned: both are held through QPointer, which turns null when its object is
// destroyed. Without a holder, the changes return at once and emit no signal.
ApiKeyPage::ApiKeyPage(ApiKeyNotifier* holder, LanguageNotifier* language, QObject* parent)
    : QObject(parent), m_holder(holder), m_language(language)
{
}

// Looked up on every call rather than cached, so a message asked for after a wait uses the
// language in force then.
const AppLocalizations& ApiKeyPage::texts() const { return textsOf(m_language); }

QString ApiKeyPage::validateApiKey(const QString& text) const
{
    // No value from the validator means no complaint, which becomes the empty string the field
    // takes as valid.
    return Validators::validateApiKey(text).value_or(QString());
}

QString ApiKeyPage::validateAccountName(const QString& text) const
{
    // Spaces count as a name.
    return text.isEmpty() ? QStringLiteral("Please enter an account name") : QString();
}

QString ApiKeyPage::validateBackendUrl(const QString& text) const
{
    // On the text exactly as typed: a leading space or a scheme in capitals is refused.
    if (text.isEmpty())
        return texts().backendUrlEmpty();
    if (!text.startsWith(QLatin1String("https://")) && !text.startsWith(QLatin1String("http://")))
        return texts().backendUrlWithoutScheme();
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return texts().backendUrlInvalid();
    return QString();
}

bool ApiKeyPage::isUnencryptedRemote(const QString& url)
{
    const QUrl parsed(url);
    if (parsed.scheme() != QLatin1String("http"))
        return false;
    const QString host = parsed.host().toLower();
    if (host == QLatin1String("localhost") || host.endsWith(QLatin1String(".localhost")))
        return false;
    const QHostAddress address(host);
    return address.isNull() || !address.isLoopback();
}

QString ApiKeyPage::keyPageAddress(const QString& provider)
{
    if (provider == QLatin1String("openai"))
        return QStringLiteral("https://platform.openai.com/api-keys");
    if (provider == QLatin1String("claude"))
        return QStringLiteral("https://console.anthropic.com/settings/keys");
    // Any other provider text ends up here as well, the same fallback to Gemini that runSaveKey
    // and runDeleteKey use.
    return QStringLiteral("https://aistudio.google.com/app/api-keys");
}

// The coroutines take their strings by value: the copies live in the coroutine frame, while the
// references received here may be gone once the call returns.
void ApiKeyPage::saveKey(const QString& provider, const QString& key) { fireAndForget(runSaveKey(provider, key)); }
void ApiKeyPage::deleteKey(const QString& provider) { fireAndForget(runDeleteKey(provider)); }
void ApiKeyPage::deleteAllKeys() { fireAndForget(runDeleteAllKeys()); }
void ApiKeyPage::addAccount(const QString& name, const QString& key) { fireAndForget(runAddAccount(name, key)); }
void ApiKeyPage::removeAccount(const QString& accountId) { fireAndForget(runRemoveAccount(accountId)); }
void ApiKeyPage::saveBackendUrl(const QString& url) { fireAndForget(runSaveBackendUrl(url)); }
void ApiKeyPage::resetBackendUrl() { fireAndForget(runResetBackendUrl()); }

void ApiKeyPage::switchAccount(const QString& accountId)
{
    // Shows nothing itself: the reload moves the badge, a failure stays in the holder's error.
    if (m_holder)
        fireAndForget(m_holder->switchZarnAccount(accountId));
}

void ApiKeyPage::copyToClipboard(const QString& text)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
    Q_EMIT notice(QStringLiteral("API key copied to clipboard"), kCopiedNoticeMs, false);
}

QCoro::Task<> ApiKeyPage::runSaveKey(QString provider, QString key)
{
    // The key as typed, not trimmed.
    if (!m_holder || key.isEmpty())
        co_return;
    // The page or the holder can be destroyed while the save is suspended. These local pointers
    // survive in the frame and turn null then, so no member may be read before self is checked.
    QPointer<ApiKeyPage> self(this);
    QPointer<ApiKeyNotifier> holder = m_holder;
    bool saved = false;
    if (provider == QLatin1String("openai"))
        saved = co_await holder->saveOpenAiKey(key);
    else if (provider == QLatin1String("claude"))
        saved = co_await holder->saveClaudeKey(key);
    else
        saved = co_await holder->saveGeminiKey(key);
    if (!self)
        co_return;
    if (saved) {
        Q_EMIT notice(texts().apiKeySaved(), kNoticeMs, true);
        co_return;
    }
    // The holder's own error is preferred because it is more specific. The general text covers an
    // empty error and a holder destroyed during the wait.
    const QString error = holder ? holder->error() : QString();
    Q_EMIT failed(error.isEmpty() ? QStringLiteral("Failed to save API key. Please try again.") : error);
}

QCoro::Task<> ApiKeyPage::runDeleteKey(QString provider)
{
    if (!m_holder)
        co_return;
    QPointer<ApiKeyPage> self(this);
    QPointer<ApiKeyNotifier> holder = m_holder;
    bool deleted = false;
    if (provider == QLatin1String("openai"))
        deleted = co_await holder->deleteOpenAiKey();
    else if (provider == QLatin1String("claude"))
        deleted = co_await holder->deleteClaudeKey();
    else
        deleted = co_await holder->deleteGeminiKey();
    // Must come before texts() and the signals, which all need a living page.
    if (!self)
        co_return;
    if (deleted)
        Q_EMIT notice(texts().apiKeyDeleted(), kNoticeMs, false);
    else
        Q_EMIT failed(texts().deleteApiKeyFailed());
}

QCoro::Task<> ApiKeyPage::runDeleteAllKeys()
{
    if (!m_holder)
        co_return;
    QPointer<ApiKeyPage> self(this);
    // The holder is needed only to start the call. The outcome is entirely in the bool, so no
    // separate pointer to it is kept across the wait.
    const bool deleted = co_await m_holder->deleteAllKeys();
    if (!self)
        co_return;
    // The secure store's failure is said, not covered by "All API keys deleted".
    if (deleted)
        Q_EMIT notice(texts().allApiKeysDeleted(), kNoticeMs, false);
    else
        Q_EMIT failed(texts().deleteAllApiKeysFailed());
}

QCoro::Task<> ApiKeyPage::runAddAccount(QString name, QString key)
{
    // An empty name or key ends the call silently; a name of spaces passes, as it does in
    // validateAccountName.
    if (!m_holder || name.isEmpty() || key.isEmpty())
        co_return;
    QPointer<ApiKeyPage> self(this);
    QPointer<ApiKeyNotifier> holder = m_holder;
    const bool added = co_await holder->addZarnAccount(name, key);
    if (!self)
        co_return;
    if (added) {
        Q_EMIT notice(QStringLiteral("Account added successfully"), kNoticeMs, true);
        co_return;
    }
    const QString error = holder ? holder->error() : QString();
    Q_EMIT failed(error.isEmpty() ? QStringLiteral("Failed to add account") : error);
}

QCoro::Task<> ApiKeyPage::runRemoveAccount(QString accountId)
{
    if (!m_holder)
        co_return;
    QPointer<ApiKeyPage> self(this);
    const bool removed = co_await m_holder->removeZarnAccount(accountId);
    if (!self)
        co_return;
    // Removing an account reports with the same texts as deleting a provider's key.
    if (removed)
        Q_EMIT notice(texts().apiKeyDeleted(), kNoticeMs, false);
    else
        Q_EMIT failed(texts().deleteApiKeyFailed());
}

QCoro::Task<> ApiKeyPage::runSaveBackendUrl(QString url)
{
    if (!m_holder)
        co_return;
    QPointer<ApiKeyPage> self(this);
    // The address goes to the holder exactly as given, so a caller wanting the field's rules
    // applied must run validateBackendUrl beforehand.
    const bool saved = co_await m_holder->saveZarnBackendUrl(url);
    if (!self)
        co_return;
    if (saved)
        Q_EMIT notice(texts().backendUrlSaved(), kAddressNoticeMs, true);
    else
        Q_EMIT failed(texts().backendUrlSaveFailed());
}

QCoro::Task<> ApiKeyPage::runResetBackendUrl()
{
    if (!m_holder)
        co_return;
    QPointer<ApiKeyPage> self(this);
    const bool reset = co_await m_holder->resetZarnBackendUrl();
    if (!self)
        co_return;
    // A reset is shown as long as a saved address, but without the success mark.
    if (reset)
        Q_EMIT notice(texts().backendUrlReset(), kAddressNoticeMs, false);
    else
        Q_EMIT failed(texts().backendUrlResetFailed());
}

}  // namespace zarn

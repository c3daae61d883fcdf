/*
 * Reads the chosen provider's API key from the secure store and keeps only its masked preview.
 * refresh() starts load() without waiting for it, and load() reports progress and result through
 * signals. setProvider() only stores the choice; the preview changes once a later load() has
 * finished.
 */
#include "debug_key_preview.h"

#include "core/logging/logger_service.h"
#include "core/services/secure_storage_service.h"
#include "core/services/service_locator.h"
#include "core/utils/fire_and_forget.h"
#include "debug_info_format.h"

#include <QPointer>

namespace zarn {

DebugKeyPreview::DebugKeyPreview(QObject* parent) : QObject(parent) {}

DebugKeyPreview::DebugKeyPreview(SecureStorageService& storage, QObject* parent)
    : QObject(parent), m_storage(&storage)
{
}

void DebugKeyPreview::setProvider(int provider)
{
    if (m_provider == provider)
        return;
    m_provider = provider;
    Q_EMIT providerChanged();
}

void DebugKeyPreview::refresh() { fireAndForget(load()); }

QCoro::Task<> DebugKeyPreview::load()
{
    // The panel may be closed while the store answers: only a living panel takes the result.
    QPointer<DebugKeyPreview> self(this);
    // A store given to the constructor wins over the one in the service locator.
    SecureStorageService& storage = m_storage ? *m_storage : serviceLocator().get<SecureStorageService>();
    const int provider = m_provider;
    // A count, not a flag: with two overlapping loads it returns to zero only when both have
    // ended.
    ++m_reading;
    Q_EMIT readingChanged();
    std::optional<QString> key;
    bool ok = false;
    try {
        // Thrown inside the try so that an unready store is logged and ends like any failed read.
        if (!storage.isInitialized())
            throw std::runtime_error("the secure store is not ready");
        // Zero and below select Gemini, 1 OpenAI, anything higher Claude.
        if (provider <= 0)
            key = co_await storage.getGeminiApiKey();
        else if (provider == 1)
            key = co_await storage.getOpenAiApiKey();
        else
            key = co_await storage.getClaudeApiKey();
        ok = true;
    } catch (const std::exception& e) {
        if (serviceLocator().get<LoggerService>().isInitialized())
            serviceLocator().get<LoggerService>().warning(QStringLiteral("Debug panel: could not read the API key: ") +
                                              QString::fromUtf8(e.what()));
    } catch (...) {
        if (serviceLocator().get<LoggerService>().isInitialized())
            serviceLocator().get<LoggerService>().warning(QStringLiteral("Debug panel: could not read the API key"));
    }
    // Nothing between the co_await and this test touches a member, because the object may be gone
    // by then.
    if (!self)
        co_return;
    --m_reading;
    Q_EMIT readingChanged();
    // A failed read keeps the previous preview, whereas a successful read without a key shows "NOT
    // SET".
    if (!ok)
        co_return;
    const QString display = debug_info::keyPreview(key);
    // Drops the local copy of the key before displayChanged handlers run, without waiting for the
    // coroutine to end.
    key.reset();
    if (display != m_display) {
        m_display = display;
        Q_EMIT displayChanged();
    }
}

}  // namespace zarn

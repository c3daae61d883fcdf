/*
 * Checks the two keys of the form and writes them to secure storage one after the other, reporting
 * through the error, saving and saved signals. The coroutine does the work; save() starts it
 * without waiting for the result.
 */
#include "features/onboarding/presentation/onboarding_key_form.h"

#include "core/errors/exceptions.h"
#include "core/services/secure_storage_service.h"
#include "core/utils/fire_and_forget.h"
#include "core/utils/validators.h"

namespace zarn {

OnboardingKeyForm::OnboardingKeyForm(QObject* parent) : OnboardingKeyForm(SecureStorageService::instance(), parent) {}

OnboardingKeyForm::OnboardingKeyForm(SecureStorageService& store, QObject* parent) : QObject(parent), m_store(&store) {}

void OnboardingKeyForm::setError(const QString& error)
{
    if (error == m_error)
        return;
    m_error = error;
    Q_EMIT errorChanged();
}

// Both keys are taken by value, so the coroutine owns its copies after the caller's strings are
// gone.
QCoro::Task<bool> OnboardingKeyForm::saveKeys(QString zarnKey, QString geminiKey)
{
    if (m_saving)
        co_return false;
    zarnKey = zarnKey.trimmed();
    geminiKey = geminiKey.trimmed();
    if (const auto problem = Validators::validateApiKey(zarnKey)) {
        setError(QStringLiteral("ZARN API key: ") + *problem);
        co_return false;
    }
    if (const auto problem = Validators::validateApiKey(geminiKey)) {
        setError(QStringLiteral("Gemini API key: ") + *problem);
        co_return false;
    }
    // Clears the message of an earlier attempt; setError stays silent if there was none.
    setError({});
    m_saving = true;
    Q_EMIT savingChanged();
    bool ok = false;
    try {
        // The writes are not undone: if the second one throws, the first key remains stored
        // although the result is false.
        co_await m_store->saveZarnApiKey(zarnKey);
        co_await m_store->saveGeminiApiKey(geminiKey);
        ok = true;
    } catch (...) {
        setError(exceptionText(std::current_exception()));
    }
    m_saving = false;
    Q_EMIT savingChanged();
    if (ok)
        Q_EMIT saved();
    co_return ok;
}

void OnboardingKeyForm::save(const QString& zarnKey, const QString& geminiKey)
{
    fireAndForget(saveKeys(zarnKey, geminiKey));
}

}  // namespace zarn

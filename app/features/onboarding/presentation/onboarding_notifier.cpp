/*
 * Runs the wizard by sending each state change through update(), which builds the next state with
 * copyWith(), swaps it in and signals only the differences. Saving a key checks that it is there,
 * writes it to the secure store and turns a thrown failure into a logged error and a validation
 * message. Completion re-initializes the MCP servers and sets isComplete only when that did not
 * throw. The coroutines can outlive the notifier, so they copy what they need before suspending
 * and check a guarded pointer before touching the state again.
 */
#include "features/onboarding/presentation/onboarding_notifier.h"

#include "core/errors/exceptions.h"
#include "core/logging/logger_service.h"
#include "core/services/secure_storage_service.h"
#include "core/services/service_locator.h"

#include <QPointer>

namespace zarn {

OnboardingState OnboardingState::copyWith(const Changes& changes) const
{
    OnboardingState next = *this;
    if (changes.currentStep)
        next.currentStep = *changes.currentStep;
    // An empty string is still a given key: clearing the input stores an empty text, while none
    // leaves the old key in place.
    if (changes.zarnApiKey)
        next.zarnApiKey = changes.zarnApiKey;
    if (changes.geminiApiKey)
        next.geminiApiKey = changes.geminiApiKey;
    if (changes.isInitializingMcp)
        next.isInitializingMcp = *changes.isInitializingMcp;
    // Assigned without a check, so the next change of any field drops the old message. After "ZARN
    // API key is required", typing one character is enough to clear it.
    next.validationError = changes.validationError;
    if (changes.isComplete)
        next.isComplete = *changes.isComplete;
    return next;
}

OnboardingNotifier::OnboardingNotifier(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies))
{
    // A dependency left null is looked up in the service locator, so that service has to be
    // registered before this runs.
    if (!m_deps.secureStorage)
        m_deps.secureStorage = &serviceLocator().get<SecureStorageService>();
    if (!m_deps.logger)
        m_deps.logger = &serviceLocator().get<LoggerService>();
}

void OnboardingNotifier::update(const OnboardingState::Changes& changes)
{
    const OnboardingState before = m_state;
    // The whole state is replaced before the first signal, so a handler of one property already
    // reads the new values of the others.
    m_state = m_state.copyWith(changes);
    if (m_state == before)
        return;
    if (m_state.currentStep != before.currentStep)
        Q_EMIT currentStepChanged();
    if (m_state.zarnApiKey != before.zarnApiKey)
        Q_EMIT zarnApiKeyChanged();
    if (m_state.geminiApiKey != before.geminiApiKey)
        Q_EMIT geminiApiKeyChanged();
    if (m_state.isInitializingMcp != before.isInitializingMcp)
        Q_EMIT isInitializingMcpChanged();
    if (m_state.validationError != before.validationError)
        Q_EMIT validationErrorChanged();
    if (m_state.isComplete != before.isComplete)
        Q_EMIT isCompleteChanged();
    // Comes after the signals of the single properties, and not at all when nothing differed.
    Q_EMIT stateChanged();
}

void OnboardingNotifier::nextStep()
{
    // Steps run from 0 to kLastStep: step 2 moves to 3, and on 3 the call changes nothing, not
    // even the validation message.
    if (m_state.currentStep < kLastStep)
        update({.currentStep = m_state.currentStep + 1});
}

void OnboardingNotifier::previousStep()
{
    if (m_state.currentStep > 0)
        update({.currentStep = m_state.currentStep - 1});
}

void OnboardingNotifier::setZarnApiKey(const QString& key)
{
    update({.zarnApiKey = key});
}

void OnboardingNotifier::setGeminiApiKey(const QString& key)
{
    update({.geminiApiKey = key});
}

QCoro::Task<bool> OnboardingNotifier::saveZarnKey()
{
    return saveKey(true);
}

QCoro::Task<bool> OnboardingNotifier::saveGeminiKey()
{
    return saveKey(false);
}

QCoro::Task<bool> OnboardingNotifier::saveKey(bool zarn)
{
    // A copy, so typing during the write changes neither the key being stored nor the reference
    // the store was given.
    const std::optional<QString> key = zarn ? m_state.zarnApiKey : m_state.geminiApiKey;
    if (!key || key->isEmpty()) {
        update({.validationError = zarn ? kZarnKeyRequired : kGeminiKeyRequired});
        co_return false;
    }
    // The notifier may be destroyed while the store works. The guard tells whether it still
    // exists, and the copied logger pointer allows logging without it.
    QPointer<OnboardingNotifier> self(this);
    LoggerService* logger = m_deps.logger;
    std::optional<QString> failure;
    try {
        if (zarn)
            co_await m_deps.secureStorage->saveZarnApiKey(*key);
        else
            co_await m_deps.secureStorage->saveGeminiApiKey(*key);
    } catch (...) {
        failure = exceptionText(std::current_exception());
    }
    if (failure) {
        const QString& text = zarn ? kZarnKeySaveFailed : kGeminiKeySaveFailed;
        logger->error(text, *failure);
        if (self)
            update({.validationError = text});
        co_return false;
    }
    logger->info(zarn ? QStringLiteral("ZARN API key saved") : QStringLiteral("Gemini API key saved"));
    co_return true;
}

QCoro::Task<bool> OnboardingNotifier::completeOnboarding()
{
    LoggerService* logger = m_deps.logger;
    // The returned value is not needed, as initializeMcpServers() reports true on both of its
    // paths; isComplete and validationError tell the outcomes apart.
    co_await initializeMcpServers();
    logger->info(QStringLiteral("Onboarding completed successfully"));
    co_return true;
}

QCoro::Task<bool> OnboardingNotifier::initializeMcpServers()
{
    QPointer<OnboardingNotifier> self(this);
    LoggerService* logger = m_deps.logger;
    update({.isInitializingMcp = true});
    logger->info(QStringLiteral("Reinitializing MCP servers with new API keys..."));
    std::optional<QString> failure;
    try {
        // With no function set there is nothing to wait for, and the run counts as a success.
        if (m_deps.reinitializeServers)
            co_await m_deps.reinitializeServers();
    } catch (...) {
        failure = exceptionText(std::current_exception());
    }
    if (failure) {
        logger->error(QStringLiteral("Failed to initialize MCP servers"), *failure);
        if (self)
            update({.isInitializingMcp = false, .validationError = kServersWarning});
        co_return true;
    }
    logger->info(QStringLiteral("MCP servers initialized successfully"));
    if (self)
        update({.isInitializingMcp = false, .isComplete = true});
    co_return true;
}

}  // namespace zarn

/*
 * Connects the key step to the sign-in service and the wizard state. An accepted link puts its key
 * straight into the onboarding state, while an unconfirmed one is held here until the person uses
 * or rejects it. Neither path stores the key: that happens in confirm(), which moves the wizard on
 * after a successful save.
 */
#include "features/onboarding/presentation/zarn_key_step.h"

#include "core/qml/qml_instance.h"
#include "core/utils/fire_and_forget.h"
#include "features/onboarding/presentation/onboarding_notifier.h"
#include "features/onboarding/presentation/sign_in_service.h"

namespace zarn {

namespace {
constexpr int kNoticeMs = 4000;
}

ZarnKeyStep::ZarnKeyStep(QObject* parent)
    : ZarnKeyStep(QmlInstance<OnboardingNotifier>::handedOut(), QmlInstance<SignInService>::handedOut(), parent)
{
}

ZarnKeyStep::ZarnKeyStep(OnboardingNotifier* onboarding, SignInService* signIn, QObject* parent)
    : QObject(parent), m_onboarding(onboarding), m_signIn(signIn)
{
    if (m_signIn)
        connect(m_signIn, &SignInService::linkReceived, this, &ZarnKeyStep::handleLink);
}

void ZarnKeyStep::componentComplete()
{
    // QML calls this once the bindings and signal handlers are in place, so a notice caused by the
    // start link can be received.
    if (!m_signIn)
        return;
    if (const auto link = m_signIn->takeInitialLink())
        handleLink(*link);
}

void ZarnKeyStep::handleLink(const QUrl& link)
{
    if (!m_signIn || !m_onboarding)
        return;
    SignInCallback callback = m_signIn->accept(link);
    switch (callback.verdict) {
    case SignInCallback::Verdict::Accepted:
        // Drops an older key still waiting for an answer, which could otherwise replace the
        // accepted one later.
        setUnconfirmedKey({});
        m_onboarding->setZarnApiKey(callback.key);
        Q_EMIT notice(QStringLiteral("Successfully connected with device!"), kNoticeMs);
        break;
    case SignInCallback::Verdict::Unconfirmed:
        // A newer unconfirmed key replaces the one that was waiting.
        setUnconfirmedKey(std::move(callback.key));
        break;
    case SignInCallback::Verdict::Refused:
        // A key already waiting for an answer stays. This longer text is shown for 8000 ms, twice
        // the usual time.
        Q_EMIT notice(QStringLiteral("A sign-in link was ignored: it does not belong to a sign-in started in this window in the "
                                     "last 10 minutes. Sign in again, or enter the key manually."),
                      kNoticeMs * 2);
        break;
    }
}

QString ZarnKeyStep::unconfirmedKeyEnding() const
{
    // A key ending in "ab12" shows as "ab12"; a key of four characters or fewer is returned whole.
    return m_unconfirmedKey.right(4);
}

void ZarnKeyStep::setUnconfirmedKey(QString key)
{
    if (key == m_unconfirmedKey)
        return;
    m_unconfirmedKey = std::move(key);
    Q_EMIT unconfirmedKeyChanged();
}

void ZarnKeyStep::useUnconfirmedKey()
{
    if (m_unconfirmedKey.isEmpty() || !m_onboarding)
        return;
    // Copied first, because the next call empties the member.
    const QString key = m_unconfirmedKey;
    setUnconfirmedKey({});
    if (m_signIn)
        m_signIn->finishSignIn();
    m_onboarding->setZarnApiKey(key);
    Q_EMIT notice(QStringLiteral("Successfully connected with device!"), kNoticeMs);
}

void ZarnKeyStep::rejectUnconfirmedKey()
{
    if (m_unconfirmedKey.isEmpty())
        return;
    setUnconfirmedKey({});
    Q_EMIT notice(QStringLiteral("The key that the browser sent was not used."), kNoticeMs);
}

void ZarnKeyStep::startSignIn()
{
    if (!m_signIn)
        return;
    if (const auto failed = m_signIn->startSignIn())
        Q_EMIT notice(QStringLiteral("Could not launch ") + *failed, kNoticeMs);
}

void ZarnKeyStep::openPortal()
{
    if (m_signIn)
        m_signIn->openKeyPage();
}

void ZarnKeyStep::confirm()
{
    // A second click during a save is ignored, so one step runs one save at a time.
    if (m_confirming || !m_onboarding)
        return;
    m_confirming = true;
    Q_EMIT confirmingChanged();
    // The pointers are parameters and not captures: a coroutine keeps its parameters in its own
    // frame, while captures would die with the temporary lambda at the first suspension.
    fireAndForget([](QPointer<ZarnKeyStep> self, QPointer<OnboardingNotifier> onboarding) -> QCoro::Task<> {
        const bool saved = co_await onboarding->saveZarnKey();
        // If the step was destroyed during the save, the wizard is not moved on, even when the key
        // was stored.
        if (!self)
            co_return;
        self->m_confirming = false;
        Q_EMIT self->confirmingChanged();
        if (saved && onboarding)
            onboarding->nextStep();
    }(this, m_onboarding));
}

}  // namespace zarn

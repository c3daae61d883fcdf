/*
 * Serves a fixed provider table to QML as a list model and runs the model key step on top of it.
 * The step's selection is a row index into that same table, from which its name, icon, enabled
 * flag and key page are read. Finishing the step is a coroutine that awaits the onboarding
 * notifier twice, so either object may be destroyed in between; weak pointers cover that.
 */
#include "features/onboarding/presentation/gemini_key_step.h"

#include "core/qml/qml_instance.h"
#include "core/utils/fire_and_forget.h"
#include "features/onboarding/presentation/onboarding_notifier.h"
#include "features/onboarding/presentation/sign_in_service.h"

namespace zarn {

const QList<AiProviderModel::Provider>& AiProviderModel::providers()
{
    // Built once on first use, so references into it stay valid. Row order matters: the step
    // starts with index 0, the first entry here.
    static const QList<Provider> list{
        {QStringLiteral("gemini"), QStringLiteral("Google Gemini"), true, QStringLiteral("auto_awesome"),
         QStringLiteral("https://aistudio.google.com/app/apikey")},
        {QStringLiteral("openai"), QStringLiteral("OpenAI"), false, QStringLiteral("psychology"),
         QStringLiteral("https://platform.openai.com/api-keys")},
        {QStringLiteral("claude"), QStringLiteral("Anthropic Claude"), false, QStringLiteral("smart_toy"),
         QStringLiteral("https://console.anthropic.com/settings/keys")},
        {QStringLiteral("aws"), QStringLiteral("AWS Bedrock"), false, QStringLiteral("cloud"),
         QStringLiteral("https://console.aws.amazon.com/bedrock/")},
    };
    return list;
}

int AiProviderModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: rows have no children, so a valid parent counts none.
    return parent.isValid() ? 0 : static_cast<int>(providers().size());
}

QVariant AiProviderModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= providers().size())
        return {};
    const Provider& provider = providers().at(index.row());
    switch (role) {
    case DisplayNameRole: return provider.displayName;
    case CardLabelRole: return provider.cardLabel();
    case EnabledRole: return provider.isEnabled;
    case IconRole: return provider.icon;
    case ApiKeyUrlRole: return provider.apiKeyUrl;
    default: return {};
    }
}

QHash<int, QByteArray> AiProviderModel::roleNames() const
{
    // QML delegates bind to these names, so a rename here must be followed there.
    return {{DisplayNameRole, "displayName"}, {CardLabelRole, "cardLabel"}, {EnabledRole, "providerEnabled"},
            {IconRole, "providerIcon"}, {ApiKeyUrlRole, "apiKeyUrl"}};
}

GeminiKeyStep::GeminiKeyStep(QObject* parent)
    : GeminiKeyStep(QmlInstance<OnboardingNotifier>::handedOut(), QmlInstance<SignInService>::handedOut(), parent)
{
}

GeminiKeyStep::GeminiKeyStep(OnboardingNotifier* onboarding, SignInService* pages, QObject* parent)
    : QObject(parent), m_onboarding(onboarding), m_pages(pages)
{
}

void GeminiKeyStep::select(int index)
{
    // This check keeps m_selected a valid row, which the getters and openPortal rely on when they
    // call at() unchecked. Rows with isEnabled false can be selected too.
    if (index < 0 || index >= AiProviderModel::providers().size() || index == m_selected)
        return;
    m_selected = index;
    Q_EMIT selectedChanged();
}

QString GeminiKeyStep::selectedName() const
{
    return AiProviderModel::providers().at(m_selected).displayName;
}

QString GeminiKeyStep::selectedIcon() const
{
    return AiProviderModel::providers().at(m_selected).icon;
}

bool GeminiKeyStep::selectedEnabled() const
{
    return AiProviderModel::providers().at(m_selected).isEnabled;
}

void GeminiKeyStep::openPortal()
{
    if (m_pages)
        m_pages->openExternal(QUrl(AiProviderModel::providers().at(m_selected).apiKeyUrl));
}

void GeminiKeyStep::getStarted()
{
    // A second click during a run is ignored, as is any click without a notifier.
    if (m_running || !m_onboarding)
        return;
    m_running = true;
    Q_EMIT runningChanged();
    // The pointers are passed as parameters, not captured: a coroutine copies its parameters into
    // its frame, while captures would die with the temporary lambda at the first suspension.
    fireAndForget([](QPointer<GeminiKeyStep> self, QPointer<OnboardingNotifier> onboarding) -> QCoro::Task<> {
        bool done = co_await onboarding->saveGeminiKey();
        // The onboarding is completed only after the key was saved, and the notifier is checked
        // again because it may have gone during the wait.
        if (done && onboarding)
            done = co_await onboarding->completeOnboarding();
        if (!self)
            co_return;
        // Running is cleared before finished is emitted, so its handlers find the step idle. After
        // a failure only runningChanged is emitted, and the user can try again.
        self->m_running = false;
        Q_EMIT self->runningChanged();
        if (done)
            Q_EMIT self->finished();
    }(this, m_onboarding));
}

}  // namespace zarn

/*
 * Ties a sign-in in the browser to the link that returns from it. startSignIn() issues a state and
 * puts it in the portal address, and accept() later has m_states judge the link against the states
 * it holds. Links from the source are passed on as a signal; a receiver must hand them to accept()
 * itself.
 */
#include "features/onboarding/presentation/sign_in_service.h"

#include "core/logging/logger_service.h"
#include "platform/deep_link_source.h"
#include "platform/url_launcher.h"

namespace zarn {

SignInService::SignInService(DeepLinkSource* links, std::shared_ptr<UrlLauncher> launcher, QString portalBase, LoggerService* logger,
                             QObject* parent)
    : QObject(parent), m_links(links), m_launcher(std::move(launcher)), m_portalBase(std::move(portalBase)), m_logger(logger)
{
    // Without a source the service can still open pages; it just never emits a link.
    if (m_links) {
        connect(m_links, &DeepLinkSource::linkReceived, this, &SignInService::linkReceived);
        connect(m_links, &DeepLinkSource::linkError, this, [this](const QString& error) {
            m_logger->debug(QStringLiteral("Deep link error: ") + error);
        });
    }
}

std::optional<QString> SignInService::startSignIn()
{
    // Issued before the launch, because the address must carry it, and withdrawn below when no
    // browser opened.
    const QString state = m_states.issue();
    // StrictMode makes a malformed address an invalid QUrl instead of letting Qt repair it.
    const QUrl address(sign_in::signInAddress(m_portalBase, state), QUrl::StrictMode);
    if (openExternal(address))
        return std::nullopt;
    m_states.withdraw(state);
    // The state stays out of the log: with it, anyone reading the log could hand in a key.
    const QString shown = sign_in::signInAddress(m_portalBase, QString());
    m_logger->debug(QStringLiteral("Could not launch ") + shown);
    return shown;
}

void SignInService::openKeyPage()
{
    openExternal(QUrl(sign_in::keyPageAddress(m_portalBase), QUrl::StrictMode));
}

bool SignInService::openExternal(const QUrl& address)
{
    return m_launcher && m_launcher->canLaunch(address) && m_launcher->launch(address);
}

std::optional<QUrl> SignInService::takeInitialLink()
{
    if (m_initialTaken || !m_links)
        return std::nullopt;
    // Set before the link is read, so a start without a link also counts as taken.
    m_initialTaken = true;
    return m_links->initialLink();
}

SignInCallback SignInService::accept(const QUrl& link)
{
    SignInCallback callback = m_states.accept(link);
    // Only the reason is logged, and an accepted link leaves no line here.
    if (callback.verdict == SignInCallback::Verdict::Refused)
        m_logger->warning(QStringLiteral("Ignored a sign-in link: ") + callback.reason);
    else if (callback.verdict == SignInCallback::Verdict::Unconfirmed)
        m_logger->info(QStringLiteral("A sign-in link came back without this sign-in's state (") + callback.reason
                       + QStringLiteral("): asking whether to use its key"));
    return callback;
}

}  // namespace zarn

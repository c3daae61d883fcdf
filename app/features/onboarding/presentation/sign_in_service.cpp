#include "features/onboarding/presentation/sign_in_service.h"

#include "core/logging/logger_service.h"
#include "platform/deep_link_source.h"
#include "platform/url_launcher.h"

namespace zarn {

SignInService::SignInService(DeepLinkSource* links, std::shared_ptr<UrlLauncher> launcher, QString portalBase, LoggerService* logger,
                             QObject* parent)
    : QObject(parent), m_links(links), m_launcher(std::move(launcher)), m_portalBase(std::move(portalBase)), m_logger(logger)
{
    if (m_links) {
        connect(m_links, &DeepLinkSource::linkReceived, this, &SignInService::linkReceived);
        connect(m_links, &DeepLinkSource::linkError, this, [this](const QString& error) {
            m_logger->debug(QStringLiteral("Deep link error: ") + error);
        });
    }
}

std::optional<QString> SignInService::startSignIn()
{
    const QString state = m_states.issue();
    const QUrl address(sign_in::signInAddress(m_portalBase, state), QUrl::StrictMode);
    if (openExternal(address))
        return std::nullopt;
    // The state stays out of the log: with it, anyone reading the log could hand in a key.
    const QString shown = sign_in::signInAddress(m_portalBase, QString()).chopped(QStringLiteral("&state=").size());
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
    m_initialTaken = true;
    return m_links->initialLink();
}

std::optional<QString> SignInService::accept(const QUrl& link)
{
    if (auto key = m_states.accept(link))
        return key;
    m_logger->debug(QStringLiteral("Ignored a sign-in link: ") + SignInStates::refusalReason(link));
    return std::nullopt;
}

}  // namespace zarn

/*
 * Handles a tapped link in two steps: a tap checks the target and asks for confirmation, and a
 * later open checks it again and launches it. Problems are reported by signal as well as by the
 * returned outcome. Nothing is remembered between the steps, so the caller has to pass the target
 * again.
 */
#include "link_tap_controller.h"

#include "core/logging/logger_service.h"
#include "core/services/service_locator.h"
#include "link_policy.h"

#include <exception>

namespace zarn {

LinkTapController::LinkTapController(QObject* parent)
    : QObject(parent)
    , m_launcher(std::make_shared<DesktopUrlLauncher>())
{
}

LinkTapController::Outcome LinkTapController::tap(const QString& target)
{
    const LinkPolicy::Decision decision = LinkPolicy::check(target);
    switch (decision.verdict) {
    case LinkPolicy::Verdict::Empty:
        return Outcome::Ignored;
    case LinkPolicy::Verdict::Invalid:
        Q_EMIT snackBarRequested(QStringLiteral("Error opening link: ") + decision.reason, true, 0);
        return Outcome::Failed;
    case LinkPolicy::Verdict::Refused:
        serviceLocator().get<LoggerService>().warning(QStringLiteral("Refused to open a link: ") + decision.reason);
        Q_EMIT snackBarRequested(QStringLiteral("Could not open link"), true, kCannotOpenMs);
        return Outcome::Refused;
    case LinkPolicy::Verdict::Allowed:
        break;
    }
    Q_EMIT confirmationRequested(target);
    // An allowed target gives the same outcome as an empty one, since nothing has been opened yet;
    // only the signal tells them apart.
    return Outcome::Ignored;
}

LinkTapController::Outcome LinkTapController::open(const QString& target)
{
    const LinkPolicy::Decision decision = LinkPolicy::check(target);
    if (decision.verdict == LinkPolicy::Verdict::Empty) {
        return Outcome::Ignored;
    }
    if (!decision.allowed()) {
        // The policy depends on the target alone, so tap() reaches the same refusal or error and
        // reports it without asking for confirmation.
        return tap(target);
    }
    try {
        // setLauncher() accepts a null pointer, which is treated like a platform that cannot open
        // the link.
        if (!m_launcher || !m_launcher->canLaunch(decision.url)) {
            Q_EMIT snackBarRequested(QStringLiteral("Could not open link"), true, kCannotOpenMs);
            return Outcome::CannotOpen;
        }
        if (!m_launcher->launch(decision.url)) {
            Q_EMIT snackBarRequested(QStringLiteral("Could not open link"), true, kCannotOpenMs);
            return Outcome::CannotOpen;
        }
    } catch (const std::exception& error) {
        Q_EMIT snackBarRequested(QStringLiteral("Error opening link: ") + QString::fromUtf8(error.what()), true, 0);
        return Outcome::Failed;
    }
    return Outcome::Opened;
}

}  // namespace zarn

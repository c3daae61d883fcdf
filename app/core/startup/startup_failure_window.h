#pragma once

#include <QString>

class QObject;
class QQmlEngine;

namespace zarn {

// The window that says why start-up failed. Its Close button and its title-bar close both end the
// event loop with code 1, so a user who cannot start is never left with a window that stays.
// Returns the window (the caller's; it lives until the process ends), or null when it could not be made: the caller then ends
// the process itself.
QObject* showStartupFailureWindow(QQmlEngine& engine, const QString& text);

}  // namespace zarn

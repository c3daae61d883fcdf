#pragma once

#include "platform/url_launcher.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <memory>

namespace zarn {

// What happens when a link in rendered Markdown is tapped. The view owns one, shows the confirmation
// dialog when asked, and calls open() only after the user chose "Open". Only web and e-mail links are
// ever offered (LinkPolicy); anything else is refused without a dialog.
class LinkTapController : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    enum class Outcome { Ignored, Refused, Opened, CannotOpen, Failed };
    Q_ENUM(Outcome)

    static constexpr int kCannotOpenMs = 4000;

    explicit LinkTapController(QObject* parent = nullptr);
    void setLauncher(std::shared_ptr<UrlLauncher> launcher) { m_launcher = std::move(launcher); }

    // Step 1: a tap. Asks for confirmation of an openable target; refuses any other.
    Q_INVOKABLE zarn::LinkTapController::Outcome tap(const QString& target);
    // Step 2: the user said "Open". The target is checked again, then handed to the platform.
    Q_INVOKABLE zarn::LinkTapController::Outcome open(const QString& target);

Q_SIGNALS:
    void confirmationRequested(const QString& target);
    // A message for the enclosing screen's message bar; durationMs 0 means the bar's default time.
    void snackBarRequested(const QString& text, bool isError, int durationMs);

private:
    std::shared_ptr<UrlLauncher> m_launcher;
};

}  // namespace zarn

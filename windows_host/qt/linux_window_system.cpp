/*
 * Carries the host's window and process interfaces over to Qt. Qt events arrive in
 * LinuxTopLevelWindow, which translates some of them into window messages and passes them to the
 * handler given to create. LinuxWindowSystem owns that window and acts on it, so create must come
 * before the calls that show it or place content in it. Handles here are QWindow pointers cast to
 * integers, not native window ids. postQuit ends the loop that runMessageLoop runs.
 */
#include "linux_window_system.h"

#include "core/text_conversion.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPoint>

namespace zarn::host {

bool LinuxTopLevelWindow::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Close:
        // Closing destroys the window, as the default processing of a close request does on Windows.
        event->accept();
        // The handler hears of the destruction while the platform window still exists. Returning
        // here keeps the event from QWindow's own handling; the other cases go on to it after the
        // message is sent.
        send(MessageKind::destroy);
        destroy();
        return true;
    case QEvent::Resize:
        send(MessageKind::size);
        break;
    case QEvent::FocusIn:
        send(MessageKind::activate);
        break;
    case QEvent::ThemeChange:
        send(MessageKind::colourChange);
        break;
    case QEvent::ApplicationFontChange:
        send(MessageKind::fontChange);
        break;
    default:
        break;
    }
    return QWindow::event(event);
}

void LinuxTopLevelWindow::send(MessageKind kind)
{
    // The handle sent is the same value LinuxWindowSystem::handle() returns, so a receiver can
    // compare the two.
    if (m_messages)
        m_messages(WindowMessage{kind, {}, reinterpret_cast<NativeHandle>(this), 0, 0, 0});
}

LinuxWindowSystem::~LinuxWindowSystem() = default;

NativeHandle LinuxWindowSystem::handle() const { return reinterpret_cast<NativeHandle>(m_window.get()); }

bool LinuxWindowSystem::create(const std::string& title, Rect bounds, MessageHandler messages)
{
    // Calling create again replaces the earlier window and deletes it.
    m_window = std::make_unique<LinuxTopLevelWindow>(std::move(messages));
    m_window->setTitle(QString::fromStdString(title));
    // The bounds are the outer frame's, as a top-level window's are on Windows: the client area at
    // the origin would put the window manager's title bar above the screen's top.
    m_window->resize(bounds.width(), bounds.height());
    m_window->setFramePosition(QPoint(bounds.left, bounds.top));
    // This makes the platform window without showing it; a null platform handle afterwards means
    // it failed.
    m_window->create();
    return m_window->handle() != nullptr;
}

void LinuxWindowSystem::destroy()
{
    // Only the platform window goes. The QWindow object stays, so handle() remains non-zero, and
    // show() therefore tests the platform handle too.
    if (m_window)
        m_window->destroy();
}

Rect LinuxWindowSystem::clientBounds()
{
    if (!m_window)
        return {};
    return Rect{0, 0, m_window->width(), m_window->height()};
}

bool LinuxWindowSystem::show()
{
    if (!m_window || !m_window->handle())
        return false;
    m_window->show();
    return true;
}

void LinuxWindowSystem::setBounds(Rect bounds)
{
    if (m_window)
        m_window->setGeometry(bounds.left, bounds.top, bounds.width(), bounds.height());
}

void LinuxWindowSystem::adoptContent(NativeHandle content)
{
    // The parent also becomes the content's QObject owner and deletes it, unless the content is
    // deleted first.
    reinterpret_cast<QWindow*>(content)->setParent(m_window.get());
}

void LinuxWindowSystem::moveContent(NativeHandle content, Rect bounds)
{
    reinterpret_cast<QWindow*>(content)->setGeometry(bounds.left, bounds.top, bounds.width(), bounds.height());
}

void LinuxWindowSystem::focusContent(NativeHandle content) { reinterpret_cast<QWindow*>(content)->requestActivate(); }

// Qt ignores this when no event loop is running. The code is not passed on, because runMessageLoop
// drops the result of exec().
void LinuxWindowSystem::postQuit(int code) { QCoreApplication::exit(code); }

std::optional<std::vector<std::u16string>> LinuxHostProcess::splitCommandLine()
{
    std::vector<std::u16string> arguments;
    // The application object must already exist, since Qt keeps the arguments there. The program
    // path stays first, as on Windows.
    for (const QString& argument : QCoreApplication::arguments())
        arguments.push_back(argument.toStdU16String());
    return arguments;
}

std::string LinuxHostProcess::toUtf8(std::u16string_view text) { return utf16ToUtf8(text); }

void LinuxHostProcess::runMessageLoop() { QGuiApplication::exec(); }

}  // namespace zarn::host

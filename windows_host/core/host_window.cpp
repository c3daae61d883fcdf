/*
 * Ties one native window to one engine view and keeps their lifetimes in step. Opening scales the
 * bounds, creates the window hidden, builds the view inside it and asks for a frame; the callback
 * for that frame shows the window. Messages go to the engine first and then to the window's own
 * handling. Closing ends the view before the window, and callbacks reach the object through a
 * shared slot that is emptied on destruction.
 */
#include "host_window.h"

namespace zarn::host {

HostWindow::HostWindow(WindowSystem& system, Engine& engine, EngineProject project)
    : m_system(system), m_engine(engine), m_project(std::move(project)), m_self(std::make_shared<HostWindow*>(this))
{
}

HostWindow::~HostWindow()
{
    // Runs while the slot still points here, so messages sent during the close are handled.
    close();
    *m_self = nullptr;
}

bool HostWindow::open(const std::string& title, Point origin, Size size)
{
    close();
    const Rect bounds = scaleToDpi(origin, size, m_system.monitorDpi(origin));
    // The handler holds the slot weakly: after destruction it finds nothing and leaves the message
    // to default processing.
    const std::weak_ptr<HostWindow*> self = m_self;
    const MessageHandler messages = [self](const WindowMessage& message) -> std::optional<std::intptr_t> {
        if (const auto window = self.lock(); window && *window)
            return (*window)->handleMessage(message);
        return std::nullopt;
    };
    if (!m_system.create(title, bounds, messages))
        return false;
    // Set before the view is made, because reveal() ignores a window that is not open. If the view
    // fails, it stays true, so that close() still destroys the window.
    m_open = true;
    applySystemTheme();
    return onWindowCreated();
}

void HostWindow::close()
{
    onWindowDestroyed();
    if (m_open) {
        // Cleared before destroy(), so a destroy message arriving meanwhile does not destroy the
        // window again.
        m_open = false;
        m_system.destroy();
    }
}

bool HostWindow::onWindowCreated()
{
    const Rect client = m_system.clientBounds();
    // Assigning alone would build the new view while an old one still lives.
    m_view.reset();
    m_view = m_engine.createView(m_project, Size{client.width(), client.height()}, m_system.handle());
    if (!m_view || !m_view->hasEngine() || m_view->view() == 0)
        return false;
    for (NativeService service : nativeServices())
        m_view->registerNativeService(service);
    m_content = m_view->view();
    m_system.adoptContent(m_content);
    m_system.moveContent(m_content, client);
    m_system.focusContent(m_content);
    const std::weak_ptr<HostWindow*> self = m_self;
    // Set before forceRedraw(), so the first frame cannot pass unnoticed.
    m_view->setNextFrameCallback([self] {
        if (const auto window = self.lock(); window && *window)
            (*window)->reveal();
    });
    m_view->setFailureCallback([self] {
        if (const auto window = self.lock(); window && *window)
            (*window)->m_engineFailed = true;
    });
    m_view->forceRedraw();
    return true;
}

void HostWindow::onWindowDestroyed()
{
    // The field is cleared first: the engine's end may send messages of its own.
    std::unique_ptr<EngineView> view = std::move(m_view);
    // With no content handle, size and activate messages during the view's end leave the child
    // window alone.
    m_content = 0;
    view.reset();
}

void HostWindow::reveal()
{
    // Only a window that is still open and whose application started is shown, and only once.
    if (!m_open || m_engineFailed || m_revealCount > 0)
        return;
    // Only a show that the system confirms counts.
    if (m_system.show())
        ++m_revealCount;
}

void HostWindow::applySystemTheme()
{
    if (const std::optional<bool> dark = darkModeFor(m_system.appsUseLightTheme()))
        m_system.setDarkTitleBar(*dark);
}

std::optional<std::intptr_t> HostWindow::handleMessage(const WindowMessage& message)
{
    // A result from the engine ends the handling here; the switch sees only what it left.
    if (m_view) {
        if (const std::optional<std::intptr_t> result = m_view->handleTopLevelMessage(message))
            return result;
        if (message.kind == MessageKind::fontChange)
            m_view->reloadSystemFonts();
    }
    switch (message.kind) {
    case MessageKind::destroy:
        // The native window is gone already: nothing is left to destroy.
        m_open = false;
        close();
        if (m_exitOnClose)
            m_system.postQuit(0);
        return 0;
    case MessageKind::dpiChanged:
        m_system.setBounds(message.suggested);
        return 0;
    case MessageKind::size:
        // Without content there is nothing to fit or focus, as before the view exists or after it
        // ended.
        if (m_content)
            m_system.moveContent(m_content, m_system.clientBounds());
        return 0;
    case MessageKind::activate:
        if (m_content)
            m_system.focusContent(m_content);
        return 0;
    case MessageKind::colourChange:
        applySystemTheme();
        return 0;
    case MessageKind::fontChange:
    // A font change still gets the default processing after the reload above.
    case MessageKind::other:
        break;
    }
    return std::nullopt;
}

}  // namespace zarn::host

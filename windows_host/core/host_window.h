#pragma once

#include "engine_project.h"
#include "host_policy.h"
#include "host_types.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zarn::host {

using MessageHandler = std::function<std::optional<std::intptr_t>(const WindowMessage&)>;

// One top-level window of the window system. The window logic decides; this only does.
class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    // The window's own handle, 0 before it is created.
    virtual NativeHandle handle() const = 0;
    // The DPI of the monitor nearest to `point` (96 at 100 %).
    virtual int monitorDpi(Point point) = 0;
    // Creates the window, hidden, at a rectangle of physical pixels; its messages go to `messages`
    // (nothing back: the system's default processing). False when no window results.
    virtual bool create(const std::string& title, Rect bounds, MessageHandler messages) = 0;
    // Destroys the window if it still exists.
    virtual void destroy() = 0;
    virtual Rect clientBounds() = 0;
    // Shows the window normally; true when the system did.
    virtual bool show() = 0;
    virtual void setBounds(Rect bounds) = 0;
    // The system's "AppsUseLightTheme" value, or nothing when it is missing or not a 32-bit number.
    virtual std::optional<std::uint32_t> appsUseLightTheme() = 0;
    virtual void setDarkTitleBar(bool dark) = 0;
    // The content: a child window of this window that fills `bounds`.
    virtual void adoptContent(NativeHandle content) = 0;
    virtual void moveContent(NativeHandle content, Rect bounds) = 0;
    virtual void focusContent(NativeHandle content) = 0;
    // Ends the message loop with `code`.
    virtual void postQuit(int code) = 0;
};

// The engine's view controller: the engine running the application, and the view showing it.
class EngineView {
public:
    virtual ~EngineView() = default;

    virtual bool hasEngine() const = 0;
    // The view's own child window; 0 when there is no view.
    virtual NativeHandle view() const = 0;
    virtual void registerNativeService(NativeService service) = 0;
    // Runs once, after the engine's next frame has been drawn.
    virtual void setNextFrameCallback(std::function<void()> callback) = 0;
    // Runs when the application cannot start after all (an engine that starts it later than its
    // creation). The engine shows the failure and ends the loop itself.
    virtual void setFailureCallback(std::function<void()> callback) = 0;
    virtual void forceRedraw() = 0;
    // The engine sees each message of the top-level window first: a result when it handled it.
    virtual std::optional<std::intptr_t> handleTopLevelMessage(const WindowMessage& message) = 0;
    virtual void reloadSystemFonts() = 0;
};

class Engine {
public:
    virtual ~Engine() = default;
    // A view controller of `size` (physical pixels) for an engine made from `project`, in the window
    // `host`; null when it cannot be made.
    virtual std::unique_ptr<EngineView> createView(const EngineProject& project, Size size, NativeHandle host) = 0;
};

// The program's top-level window: scaled to its monitor, hidden until the engine has drawn its first
// frame, the engine's view as its content, the engine seeing every message first.
class HostWindow {
public:
    HostWindow(WindowSystem& system, Engine& engine, EngineProject project);
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    // True when the window exists and the engine with its view is running in it.
    bool open(const std::string& title, Point origin, Size size);
    void close();
    void setExitOnClose(bool exitOnClose) { m_exitOnClose = exitOnClose; }

    // A message of the window; nothing when the system's default processing applies.
    std::optional<std::intptr_t> handleMessage(const WindowMessage& message);

    bool isOpen() const { return m_open; }
    // How often the window was shown (once, on the first frame).
    int revealCount() const { return m_revealCount; }
    // The engine said it could not start the application after all.
    bool engineFailed() const { return m_engineFailed; }
    const EngineProject& project() const { return m_project; }

private:
    bool onWindowCreated();
    void onWindowDestroyed();
    void applySystemTheme();
    void reveal();

    WindowSystem& m_system;
    Engine& m_engine;
    EngineProject m_project;
    std::unique_ptr<EngineView> m_view;
    NativeHandle m_content = 0;
    bool m_exitOnClose = false;
    bool m_open = false;
    bool m_engineFailed = false;
    int m_revealCount = 0;
    // Shared with the engine's callbacks, which may outlive a view controller.
    std::shared_ptr<HostWindow*> m_self;
};

}  // namespace zarn::host

#pragma once

#include "core/run_host.h"

#include <QWindow>
#include <memory>

namespace zarn::host {

// The host's top-level window on Linux: a Qt window whose events reach the window logic as the
// window system's messages.
class LinuxTopLevelWindow : public QWindow {
public:
    explicit LinuxTopLevelWindow(MessageHandler messages) : m_messages(std::move(messages)) {}

protected:
    bool event(QEvent* event) override;

private:
    void send(MessageKind kind);

    MessageHandler m_messages;
};

class LinuxWindowSystem : public WindowSystem {
public:
    ~LinuxWindowSystem() override;

    NativeHandle handle() const override;
    // Qt scales to the screen itself: the host sizes in logical pixels.
    int monitorDpi(Point) override { return 96; }
    bool create(const std::string& title, Rect bounds, MessageHandler messages) override;
    void destroy() override;
    Rect clientBounds() override;
    bool show() override;
    void setBounds(Rect bounds) override;
    // The desktop's colour scheme is the application's own concern on Linux.
    std::optional<std::uint32_t> appsUseLightTheme() override { return std::nullopt; }
    void setDarkTitleBar(bool) override {}
    void adoptContent(NativeHandle content) override;
    void moveContent(NativeHandle content, Rect bounds) override;
    void focusContent(NativeHandle content) override;
    void postQuit(int code) override;

    QWindow* window() const { return m_window.get(); }

private:
    std::unique_ptr<LinuxTopLevelWindow> m_window;
};

// The process on Linux: no console to attach or COM to start; the arguments come from Qt (without
// the options Qt took), the loop is Qt's.
class LinuxHostProcess : public HostProcess {
public:
    bool attachParentConsole() override { return true; }
    bool debuggerPresent() override { return false; }
    void openDebugConsole() override {}
    bool initializeCom() override { return false; }
    void uninitializeCom() override {}
    std::optional<std::vector<std::u16string>> splitCommandLine() override;
    std::string toUtf8(std::u16string_view text) override;
    void runMessageLoop() override;
};

}  // namespace zarn::host

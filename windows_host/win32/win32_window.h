#pragma once

#include "core/host_window.h"

#include <windows.h>

namespace zarn::host {

// A top-level window of Windows for the window logic: its class is registered by the first window
// and unregistered with the last one; it is created hidden at the rectangle it is given, and every
// message goes to the logic first.
class Win32Window : public WindowSystem {
public:
    static constexpr const wchar_t* className = L"HOST_RUNNER_WIN32_WINDOW";
    static constexpr int iconResource = 101;

    Win32Window();
    ~Win32Window() override;
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    NativeHandle handle() const override { return reinterpret_cast<NativeHandle>(m_window); }
    int monitorDpi(Point point) override;
    bool create(const std::string& title, Rect bounds, MessageHandler messages) override;
    void destroy() override;
    Rect clientBounds() override;
    bool show() override;
    void setBounds(Rect bounds) override;
    std::optional<std::uint32_t> appsUseLightTheme() override;
    void setDarkTitleBar(bool dark) override;
    void adoptContent(NativeHandle content) override;
    void moveContent(NativeHandle content, Rect bounds) override;
    void focusContent(NativeHandle content) override;
    void postQuit(int code) override;

    // The dark mode last given to the title bar (whether or not the system could apply it).
    std::optional<bool> darkTitleBar() const { return m_darkTitleBar; }
    static bool classRegistered() { return s_classRegistered; }

    // The class's window procedure.
    static LRESULT CALLBACK dispatchToWindow(HWND window, UINT message, WPARAM first, LPARAM second);

private:
    LRESULT handleMessage(HWND window, UINT message, WPARAM first, LPARAM second);

    static int s_liveWindows;
    static bool s_classRegistered;

    HWND m_window = nullptr;
    MessageHandler m_messages;
    std::optional<bool> m_darkTitleBar;
};

// A message of Windows as the window logic tells it apart.
WindowMessage translateMessage(HWND window, UINT message, WPARAM first, LPARAM second);

}  // namespace zarn::host

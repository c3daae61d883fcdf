/*
 * Implements the window system over one top-level Win32 window and passes its messages to the
 * handler given to create. The system calls dispatchToWindow, which finds the object through the
 * window's user data and hands over to handleMessage; that translates the message, offers it to
 * the handler and falls back to the default procedure. The window class is shared by all objects
 * through two static members, while m_window is set during creation and cleared before or during
 * destruction.
 */
#include "win32_window.h"

#include "win32_text.h"

#include <dwmapi.h>
#include <shellscalingapi.h>

namespace zarn::host {

// Counts Win32Window objects, not open windows: an object that has not called create still keeps
// the class registered.
int Win32Window::s_liveWindows = 0;
bool Win32Window::s_classRegistered = false;

namespace {

constexpr DWORD kImmersiveDarkMode = 20;  // DWMWA_USE_IMMERSIVE_DARK_MODE
#ifndef WM_DPICHANGED
constexpr UINT WM_DPICHANGED = 0x02E0;
#endif
#ifndef WM_DWMCOLORIZATIONCOLORCHANGED
constexpr UINT WM_DWMCOLORIZATIONCOLORCHANGED = 0x0320;
#endif

// The title bar and frame follow the monitor's DPI where the system offers it.
void enableNonClientDpiScaling(HWND window)
{
    // Looked up at run time, so the program also starts on systems whose User32 lacks the
    // function; there the call is simply skipped.
    HMODULE user32 = LoadLibraryA("User32.dll");
    if (!user32)
        return;
    using Enable = BOOL(WINAPI*)(HWND);
    if (const auto enable = reinterpret_cast<Enable>(reinterpret_cast<void*>(GetProcAddress(user32, "EnableNonClientDpiScaling"))))
        enable(window);
    FreeLibrary(user32);
}

}  // namespace

// The raw message and its parameters travel along with the kind, so the handler can still inspect
// messages reported as other.
WindowMessage translateMessage(HWND window, UINT message, WPARAM first, LPARAM second)
{
    WindowMessage translated{MessageKind::other, {}, reinterpret_cast<NativeHandle>(window), message, first, second};
    switch (message) {
    case WM_DESTROY: translated.kind = MessageKind::destroy; break;
    case WM_DPICHANGED: {
        translated.kind = MessageKind::dpiChanged;
        // The system's rectangle is valid only while the message is handled, so its values are
        // copied.
        const auto* rect = reinterpret_cast<const RECT*>(second);
        if (rect)
            translated.suggested = Rect{rect->left, rect->top, rect->right, rect->bottom};
        break;
    }
    case WM_SIZE: translated.kind = MessageKind::size; break;
    case WM_ACTIVATE: translated.kind = MessageKind::activate; break;
    case WM_DWMCOLORIZATIONCOLORCHANGED: translated.kind = MessageKind::colourChange; break;
    case WM_FONTCHANGE: translated.kind = MessageKind::fontChange; break;
    default: break;
    }
    return translated;
}

Win32Window::Win32Window() { ++s_liveWindows; }

Win32Window::~Win32Window()
{
    --s_liveWindows;
    // The window must be gone before the class is unregistered, since a class with existing
    // windows cannot be removed. The handler may still be called from here.
    destroy();
    if (s_liveWindows == 0 && s_classRegistered) {
        UnregisterClassW(className, nullptr);
        s_classRegistered = false;
    }
}

// 96 is the DPI of 100 % scaling, so 144 means 150 %. It is also the fallback when no query gives
// a positive value.
int Win32Window::monitorDpi(Point point)
{
    HMONITOR monitor = MonitorFromPoint(POINT{point.x, point.y}, MONITOR_DEFAULTTONEAREST);
    UINT dpiX = 0;
    UINT dpiY = 0;
    if (monitor && SUCCEEDED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpiX, &dpiY)) && dpiX > 0)
        return static_cast<int>(dpiX);
    // Systems without per-monitor DPI: the screen's.
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
    if (screen)
        ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

// Replaces a window the object already has. The bounds are the outer rectangle, frame included,
// and without WS_VISIBLE the window stays hidden until show.
bool Win32Window::create(const std::string& title, Rect bounds, MessageHandler messages)
{
    destroy();
    HINSTANCE module = GetModuleHandleW(nullptr);
    if (!s_classRegistered) {
        WNDCLASSW windowClass{};
        windowClass.style = CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = &Win32Window::dispatchToWindow;
        windowClass.hInstance = module;
        windowClass.hIcon = LoadIconW(module, MAKEINTRESOURCEW(iconResource));
        windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        windowClass.lpszClassName = className;
        RegisterClassW(&windowClass);
        s_classRegistered = true;
    }
    // Stored before the window is created, because the first messages arrive while CreateWindowExW
    // is still running.
    m_messages = std::move(messages);
    const std::wstring wideTitle = wideFromUtf8(title);
    const HWND window = CreateWindowExW(0, className, wideTitle.c_str(), WS_OVERLAPPEDWINDOW, bounds.left, bounds.top,
                                        bounds.width(), bounds.height(), nullptr, nullptr, module, this);
    if (!window) {
        // WM_NCCREATE may already have stored a handle before creation failed, so it is cleared.
        m_window = nullptr;
        return false;
    }
    m_window = window;
    return true;
}

void Win32Window::destroy()
{
    if (m_window) {
        const HWND window = m_window;
        // Cleared first because DestroyWindow sends its messages before it returns: a handler that
        // calls destroy again finds nothing to do.
        m_window = nullptr;
        DestroyWindow(window);
    }
}

Rect Win32Window::clientBounds()
{
    RECT rect{};
    if (m_window)
        GetClientRect(m_window, &rect);
    return Rect{rect.left, rect.top, rect.right, rect.bottom};
}

bool Win32Window::show()
{
    if (!m_window)
        return false;
    // ShowWindow answers whether the window was visible before; the question here is whether it is now.
    ShowWindow(m_window, SW_SHOWNORMAL);
    return IsWindowVisible(m_window) != FALSE;
}

void Win32Window::setBounds(Rect bounds)
{
    // SWP_NOZORDER makes the null second argument irrelevant, and SWP_NOACTIVATE keeps the focus
    // where it is.
    SetWindowPos(m_window, nullptr, bounds.left, bounds.top, bounds.width(), bounds.height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

// 0 means dark and any other value light; a missing value or one of another type gives nothing, so
// callers can tell it from dark.
std::optional<std::uint32_t> Win32Window::appsUseLightTheme()
{
    DWORD value = 0;
    DWORD size = sizeof(value);
    const LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                                        L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size);
    if (status != ERROR_SUCCESS)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

void Win32Window::setDarkTitleBar(bool dark)
{
    m_darkTitleBar = dark;
    // The attribute is read as a four-byte BOOL, so a C++ bool cannot be passed directly.
    const BOOL enable = dark ? TRUE : FALSE;
    DwmSetWindowAttribute(m_window, kImmersiveDarkMode, &enable, sizeof(enable));
}

void Win32Window::adoptContent(NativeHandle content) { SetParent(reinterpret_cast<HWND>(content), m_window); }

// For adopted content the bounds are relative to this window's client area, not to the screen.
void Win32Window::moveContent(NativeHandle content, Rect bounds)
{
    MoveWindow(reinterpret_cast<HWND>(content), bounds.left, bounds.top, bounds.width(), bounds.height(), TRUE);
}

void Win32Window::focusContent(NativeHandle content) { SetFocus(reinterpret_cast<HWND>(content)); }

// The quit message goes to the calling thread's queue, so this must run on the thread of the
// message loop.
void Win32Window::postQuit(int code) { PostQuitMessage(code); }

LRESULT CALLBACK Win32Window::dispatchToWindow(HWND window, UINT message, WPARAM first, LPARAM second)
{
    // Carries the object pointer that create passed as its last argument. This message is not
    // offered to the handler, and the default procedure's answer lets creation continue.
    if (message == WM_NCCREATE) {
        const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(second);
        auto* self = static_cast<Win32Window*>(creation->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        enableNonClientDpiScaling(window);
        // Set before CreateWindowExW returns, so a handler called during creation already gets a
        // valid handle.
        if (self)
            self->m_window = window;
        return DefWindowProcW(window, message, first, second);
    }
    if (auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
        return self->handleMessage(window, message, first, second);
    // Messages before WM_NCCREATE.
    return DefWindowProcW(window, message, first, second);
}

LRESULT Win32Window::handleMessage(HWND window, UINT message, WPARAM first, LPARAM second)
{
    // Also covers a window closed by the user, where destroy was not called.
    if (message == WM_DESTROY)
        m_window = nullptr;  // nothing left to destroy
    // The last message of a window: later ones must not reach an object that may be gone. The
    // handler still receives this one.
    if (message == WM_NCDESTROY)
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    if (m_messages) {
        // Any value, 0 included, is the final answer; only an empty result leads to the default
        // processing.
        if (const std::optional<std::intptr_t> result = m_messages(translateMessage(window, message, first, second)))
            return static_cast<LRESULT>(*result);
    }
    return DefWindowProcW(window, message, first, second);
}

}  // namespace zarn::host

/*
 * Implements the host core's interfaces in memory: a test sets public fields before a run and
 * reads the recorded ones afterwards. The fakes share one CallLog by reference, so its order holds
 * across window, engine and process, and the log must outlive them. Handlers and callbacks that
 * the host hands over are only stored, and the test fires them itself to play the system or the
 * engine. No real loop runs: the fake message loop calls the test's function once and returns.
 */
#pragma once

// Fakes of the window system, the engine and the process for the host core's tests; each records
// what it was asked, in order, as short texts.

#include "core/run_host.h"
#include "core/text_conversion.h"

#include <functional>
#include <string>
#include <vector>

namespace zarn::host::test {

struct CallLog {
    std::vector<std::string> calls;
    void add(std::string call) { calls.push_back(std::move(call)); }
    // Compares whole texts, so a call logged with details must be given with them, such as "quit
    // 0".
    bool has(const std::string& call) const
    {
        for (const std::string& c : calls)
            if (c == call)
                return true;
        return false;
    }
    int count(const std::string& call) const
    {
        int n = 0;
        for (const std::string& c : calls)
            n += c == call;
        return n;
    }
};

class FakeWindowSystem : public WindowSystem {
public:
    explicit FakeWindowSystem(CallLog& log) : m_log(log) {}

    int dpi = 96;
    bool canCreate = true;
    // Without a value the setting counts as unreadable.
    std::optional<std::uint32_t> lightTheme;
    Rect createdAt;
    Rect client{0, 0, 1280, 720};
    bool visible = false;
    bool exists = false;
    std::vector<int> quits;
    std::optional<bool> darkTitleBar;
    // Messages the system sends while it creates the window.
    std::vector<WindowMessage> whileCreating;
    // Empty until create() has stored the host's handler; calling send() before that throws
    // std::bad_function_call.
    MessageHandler messages;

    // A fixed handle while the window exists and 0 otherwise, so a test can compare against 0x100.
    NativeHandle handle() const override { return exists ? 0x100 : 0; }
    int monitorDpi(Point) override { return dpi; }
    bool create(const std::string& title, Rect bounds, MessageHandler handler) override
    {
        m_log.add("create " + title);
        // Recorded before the refusal below, so the requested bounds can be read even when
        // creation fails.
        createdAt = bounds;
        if (!canCreate)
            return false;
        // Set before the messages go out, so handle() already answers while the host deals with
        // them. They arrive before create() has returned.
        exists = true;
        messages = std::move(handler);
        for (const WindowMessage& message : whileCreating) {
            messages(message);
            // A window destroyed while it is created is no window.
            if (message.kind == MessageKind::destroy)
                exists = false;
        }
        return exists;
    }
    // A message as the system would send it to the window.
    std::optional<std::intptr_t> send(const WindowMessage& message) { return messages(message); }
    // Sends no destroy message to the host. A test that wants one uses send(), which in turn
    // leaves `exists` as it is.
    void destroy() override
    {
        m_log.add("destroy");
        exists = false;
        visible = false;
    }
    Rect clientBounds() override { return client; }
    bool show() override
    {
        m_log.add("show");
        visible = true;
        return true;
    }
    void setBounds(Rect bounds) override
    {
        m_log.add("bounds " + std::to_string(bounds.left) + "," + std::to_string(bounds.top) + " " +
                  std::to_string(bounds.width()) + "x" + std::to_string(bounds.height()));
    }
    std::optional<std::uint32_t> appsUseLightTheme() override { return lightTheme; }
    void setDarkTitleBar(bool dark) override
    {
        m_log.add(dark ? "dark" : "light");
        darkTitleBar = dark;
    }
    // Handles are logged in decimal: the default view 0x200 appears as "adopt 512".
    void adoptContent(NativeHandle content) override { m_log.add("adopt " + std::to_string(content)); }
    void moveContent(NativeHandle content, Rect bounds) override
    {
        // Logs the size only; the origin of the bounds is left out.
        m_log.add("move " + std::to_string(content) + " " + std::to_string(bounds.width()) + "x" +
                  std::to_string(bounds.height()));
    }
    void focusContent(NativeHandle content) override { m_log.add("focus " + std::to_string(content)); }
    void postQuit(int code) override
    {
        m_log.add("quit " + std::to_string(code));
        // Only records the code; the fake loop does not react to it.
        quits.push_back(code);
    }

private:
    CallLog& m_log;
};

class FakeEngineView : public EngineView {
public:
    FakeEngineView(CallLog& log, bool engine, NativeHandle view) : m_log(log), m_engine(engine), m_viewHandle(view) {}
    // Puts the moment of release into the shared log, so it can be compared with other calls.
    ~FakeEngineView() override { m_log.add("engine released"); }

    std::vector<NativeService> services;
    // Kept after it has been called, so a test can fire more than one frame.
    std::function<void()> nextFrame;
    std::function<void()> failure;
    // What the engine's hook answers.
    std::function<std::optional<std::intptr_t>(const WindowMessage&)> hook;

    bool hasEngine() const override { return m_engine; }
    NativeHandle view() const override { return m_viewHandle; }
    void registerNativeService(NativeService service) override { services.push_back(service); }
    void setNextFrameCallback(std::function<void()> callback) override { nextFrame = std::move(callback); }
    void setFailureCallback(std::function<void()> callback) override { failure = std::move(callback); }
    void forceRedraw() override { m_log.add("redraw"); }
    std::optional<std::intptr_t> handleTopLevelMessage(const WindowMessage& message) override
    {
        m_log.add("hook");
        return hook ? hook(message) : std::nullopt;
    }
    void reloadSystemFonts() override { m_log.add("fonts reloaded"); }

private:
    CallLog& m_log;
    bool m_engine;
    NativeHandle m_viewHandle;
};

class FakeEngine : public Engine {
public:
    explicit FakeEngine(CallLog& log) : m_log(log) {}

    bool makesView = true;
    bool withEngine = true;
    NativeHandle viewHandle = 0x200;
    // Not owned. It dangles once the host has released the view, so a test may only use it before
    // that.
    FakeEngineView* last = nullptr;
    EngineProject project;
    Size size;
    NativeHandle host = 0;

    std::unique_ptr<EngineView> createView(const EngineProject& p, Size s, NativeHandle h) override
    {
        m_log.add("create view");
        // Stored even when no view is made, so the input can be checked after a failure too.
        project = p;
        size = s;
        host = h;
        if (!makesView)
            return nullptr;
        auto view = std::make_unique<FakeEngineView>(m_log, withEngine, viewHandle);
        last = view.get();
        return view;
    }

private:
    CallLog& m_log;
};

class FakeProcess : public HostProcess {
public:
    explicit FakeProcess(CallLog& log) : m_log(log) {}

    bool parentConsole = false;
    bool debugger = false;
    bool comWorks = true;
    // By default just the program path, which means no arguments. No value stands for a command
    // line that could not be split.
    std::optional<std::vector<std::u16string>> commandLine = std::vector<std::u16string>{u"zarn_app.exe"};
    std::function<void()> loop;

    bool attachParentConsole() override
    {
        m_log.add("attach console");
        return parentConsole;
    }
    bool debuggerPresent() override { return debugger; }
    void openDebugConsole() override { m_log.add("debug console"); }
    bool initializeCom() override
    {
        m_log.add("com init");
        return comWorks;
    }
    void uninitializeCom() override { m_log.add("com uninit"); }
    std::optional<std::vector<std::u16string>> splitCommandLine() override { return commandLine; }
    std::string toUtf8(std::u16string_view text) override { return utf16ToUtf8(text); }
    // Returns as soon as the test's function does, whether or not a quit was posted.
    void runMessageLoop() override
    {
        m_log.add("loop");
        if (loop)
            loop();
        m_log.add("loop ended");
    }

private:
    CallLog& m_log;
};

}  // namespace zarn::host::test

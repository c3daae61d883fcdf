// The Win32 layer under wine: the window at the monitor's DPI, the title bar's theme, the class's
// life, the message table, the command line, the system's UTF-16 conversion, the program's
// resources and the updater against a loopback feed.
#include "doctest/doctest.h"
#include "utf16_table.h"

#include "core/run_host.h"
#include "win32/win32_process.h"
#include "win32/win32_text.h"
#include "win32/win32_updater.h"
#include "win32/win32_window.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

using namespace zarn::host;

namespace {

// Numbers from WM_APP up are left to applications, so the system sends nothing of its own with
// this number to the view's window.
constexpr UINT kFirstFrame = WM_APP + 1;
constexpr const wchar_t* kPersonalize = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

// An engine whose view is a plain child window; it "draws" its first frame by posting a message to
// that window, as a real engine's frame arrives through the message loop.
class ChildWindowEngine : public Engine {
public:
    // The view owns the child window it is given and keeps a reference to the engine, so the
    // engine must outlive it. Its results go into the engine's fields, which a test can still read
    // after the view is gone.
    class View : public EngineView {
    public:
        View(ChildWindowEngine& engine, HWND child) : m_engine(engine), m_child(child)
        {
            // A window procedure is a plain function without an object, so the window itself
            // carries the pointer that viewProcedure reads back.
            SetWindowLongPtrW(child, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        }
        ~View() override
        {
            // Cleared before the window goes, so a frame message handled from here on finds null
            // instead of a view that is being destroyed.
            SetWindowLongPtrW(m_child, GWLP_USERDATA, 0);
            DestroyWindow(m_child);
            ++m_engine.released;
        }
        bool hasEngine() const override { return true; }
        NativeHandle view() const override { return reinterpret_cast<NativeHandle>(m_child); }
        void registerNativeService(NativeService) override {}
        void setNextFrameCallback(std::function<void()> callback) override { m_nextFrame = std::move(callback); }
        void setFailureCallback(std::function<void()>) override {}
        // Posted, not sent: the call returns at once and the frame comes when the thread next runs
        // its message loop. That gap lets a test look at the window before its first frame.
        void forceRedraw() override { PostMessageW(m_child, kFirstFrame, 0, 0); }
        std::optional<std::intptr_t> handleTopLevelMessage(const WindowMessage&) override { return std::nullopt; }
        void reloadSystemFonts() override {}

        void frameDrawn()
        {
            // Read before the callback runs, because the callback may show the window. The "or"
            // keeps an early showing on record even if a later frame finds the window hidden.
            m_engine.visibleBeforeFrame = m_engine.visibleBeforeFrame || IsWindowVisible(GetParent(m_child));
            if (m_nextFrame)
                m_nextFrame();
            if (m_engine.closeAfterFirstFrame) {
                // Visibility is sampled after the callback and before the close. WM_CLOSE is
                // posted so that this method has returned before the close is handled; a sent one
                // could destroy the view while its own code is still running.
                m_engine.visibleAfterFrame = IsWindowVisible(GetParent(m_child)) != FALSE;
                PostMessageW(GetParent(m_child), WM_CLOSE, 0, 0);
            }
        }

    private:
        ChildWindowEngine& m_engine;
        HWND m_child;
        std::function<void()> m_nextFrame;
    };

    bool closeAfterFirstFrame = false;
    bool makesView = true;
    bool visibleBeforeFrame = false;
    bool visibleAfterFrame = false;
    // Counts destroyed views, so a test can tell one release from none or from two.
    int released = 0;
    EngineProject project;

    // Keeps a copy of the project before anything can fail, then makes the child window inside the
    // host's window. The returned view owns that child. Null is the answer both when makesView is
    // off and when the window cannot be created.
    std::unique_ptr<EngineView> createView(const EngineProject& p, Size size, NativeHandle host) override
    {
        project = p;
        if (!makesView)
            return nullptr;
        registerClass();
        // WS_VISIBLE on the child does not put it on the screen while its parent is hidden. The
        // tests therefore ask the parent whether it is visible.
        HWND child = CreateWindowExW(0, L"ZARN_TEST_ENGINE_VIEW", L"", WS_CHILD | WS_VISIBLE, 0, 0, size.width, size.height,
                                     reinterpret_cast<HWND>(host), nullptr, GetModuleHandleW(nullptr), nullptr);
        if (!child)
            return nullptr;
        return std::make_unique<View>(*this, child);
    }

private:
    static LRESULT CALLBACK viewProcedure(HWND window, UINT message, WPARAM first, LPARAM second)
    {
        if (message == kFirstFrame) {
            // The pointer is null until the View constructor has set it and again once the
            // destructor has cleared it; a frame message is then dropped.
            if (auto* view = reinterpret_cast<View*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
                view->frameDrawn();
            return 0;
        }
        return DefWindowProcW(window, message, first, second);
    }
    static void registerClass()
    {
        // The flag is shared by all engines in the process, since a class name can be registered
        // just once per module and each test makes a new engine.
        static bool registered = false;
        if (registered)
            return;
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &ChildWindowEngine::viewProcedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"ZARN_TEST_ENGINE_VIEW";
        RegisterClassW(&windowClass);
        registered = true;
    }
};

// Runs the messages already queued for this thread.
void pumpMessages()
{
    MSG message;
    // PeekMessageW returns false on an empty queue, where GetMessageW would wait. Messages posted
    // by the handlers during the loop are dispatched too. A WM_QUIT would also be taken out here,
    // so the tests that look for one peek for it themselves.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// Screen coordinates of the whole window, frame included. The rectangle stays all zero if the call
// fails.
RECT windowRect(NativeHandle window)
{
    RECT rect{};
    GetWindowRect(reinterpret_cast<HWND>(window), &rect);
    return rect;
}

// The size is in bytes and, for text, includes the terminating null. The value is written to the
// current user's registry and stays there until it is deleted.
void setThemeValue(DWORD type, const void* data, DWORD size)
{
    RegSetKeyValueW(HKEY_CURRENT_USER, kPersonalize, L"AppsUseLightTheme", type, data, size);
}

std::string readFile(const std::string& path)
{
    // Binary mode keeps line ends and other bytes as they are, which the signature checks and the
    // key comparison depend on. A file that cannot be opened gives an empty string.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    // getenv returns null for an unset variable, and a std::string must not be built from null.
    // Unset and empty therefore look the same to the caller.
    return value ? value : "";
}

// A loopback HTTP server on its own thread: each path answers with its body (404 for others), one
// request per connection.
class LoopbackServer {
public:
    // The socket is listening before the thread starts, so url() is usable as soon as the
    // constructor returns, and an early connection waits in the backlog until serve() accepts it.
    explicit LoopbackServer(std::map<std::string, std::string> routes) : m_routes(std::move(routes))
    {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        m_listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free port, so several servers can run side by side.
        // getsockname below then reads the port that was picked.
        address.sin_port = 0;
        bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        listen(m_listener, 8);
        int length = sizeof(address);
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~LoopbackServer()
    {
        // The order matters: the flag alone cannot wake a thread blocked in accept, but closing
        // the listener makes accept fail and serve() return. Only then can join finish, and
        // Winsock is released after the thread has stopped using it.
        m_stopping = true;
        closesocket(m_listener);
        m_thread.join();
        WSACleanup();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
    int requests() const { return m_requests; }

private:
    // Runs on the server's thread and handles one client at a time; further connections wait in
    // the backlog. It ends when accept fails or the stop flag is seen.
    void serve()
    {
        while (!m_stopping) {
            SOCKET client = accept(m_listener, nullptr, nullptr);
            if (client == INVALID_SOCKET)
                return;
            ++m_requests;
            std::string request;
            char buffer[4096];
            // TCP may deliver the request in pieces, so reading goes on until the blank line that
            // ends the headers. Zero means the client closed the connection, a negative count an
            // error.
            while (request.find("\r\n\r\n") == std::string::npos) {
                const int got = recv(client, buffer, sizeof(buffer), 0);
                if (got <= 0)
                    break;
                request.append(buffer, static_cast<std::size_t>(got));
            }
            // For "GET /missing.xml HTTP/1.1" the first space is at 3, so start is 4 and the path
            // runs to the next space. With no request at all, npos + 1 wraps to 0 and the path is
            // empty, which gets the 404.
            const std::size_t start = request.find(' ') + 1;
            std::string path = request.substr(start, request.find(' ', start) - start);
            // The query is cut off before the lookup: "/api/updates/appcast.xml?os=windows" finds
            // the route "/api/updates/appcast.xml". Without a '?', find gives npos and the path
            // stays whole.
            path = path.substr(0, path.find('?'));
            const auto route = m_routes.find(path);
            const std::string body = route != m_routes.end() ? route->second : "not found";
            const std::string response = std::string(route != m_routes.end() ? "HTTP/1.1 200 OK" : "HTTP/1.1 404 Not Found") +
                                         "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
            send(client, response.data(), static_cast<int>(response.size()), 0);
            shutdown(client, SD_SEND);
            closesocket(client);
        }
    }

    std::map<std::string, std::string> m_routes;
    SOCKET m_listener = INVALID_SOCKET;
    int m_port = 0;
    // Atomic because the test's thread and the server's thread both use it, as with the request
    // count below.
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_requests{0};
    std::thread m_thread;
};

// Builds a feed with a single item. The values go into the XML unescaped, so they must not hold
// characters such as '&', '<' or a double quote. An empty signature yields an empty attribute, not
// a missing one.
std::string feedWith(const std::string& version, const std::string& url, const std::string& signature, std::size_t length)
{
    return "<?xml version=\"1.0\"?>\n<rss version=\"2.0\" xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">"
           "<channel><title>ZARN</title><item><title>Version " + version + "</title>"
           "<enclosure url=\"" + url + "\" sparkle:version=\"" + version + "\" sparkle:dsaSignature=\"" + signature +
           "\" length=\"" + std::to_string(length) + "\" type=\"application/octet-stream\"/></item></channel></rss>";
}

}  // namespace

TEST_CASE("the system's UTF-16 conversion follows the host's table")
{
    for (const Utf16Case& c : utf16Cases()) {
        CAPTURE(c.name);
        CHECK(utf8FromUtf16(c.text) == c.utf8);
    }
    CHECK(utf8FromWide(nullptr).empty());
}

TEST_CASE("the command line is split by the system; the program path is left out")
{
    Win32HostProcess process;
    // The quotes keep "a b" together as one argument and are not part of the result.
    process.setCommandLine(L"C:\\zarn\\zarn_app.exe \"a b\" c");
    const std::vector<std::string> arguments = collectEntryArguments([&process] { return process.splitCommandLine(); },
                                                                     [&process](std::u16string_view t) { return process.toUtf8(t); });
    CHECK(arguments == std::vector<std::string>{"a b", "c"});

    std::wstring withSurrogate = L"zarn_app.exe x ";
    withSurrogate += wchar_t(0xD800);
    withSurrogate += L" y";
    process.setCommandLine(withSurrogate);
    const std::vector<std::string> converted = collectEntryArguments([&process] { return process.splitCommandLine(); },
                                                                     [&process](std::u16string_view t) { return process.toUtf8(t); });
    CHECK(converted == std::vector<std::string>{"x", "", "y"});
}

TEST_CASE("the window opens at the monitor's DPI, hidden until the engine's first frame")
{
    // An unset variable gives an empty string, atoi turns that into 0, and the check below then
    // expects 96, the unscaled DPI.
    const int dpi = std::atoi(environment("ZARN_TEST_EXPECTED_DPI").c_str());
    Win32Window system;
    ChildWindowEngine engine;
    HostWindow window(system, engine, {});
    REQUIRE(window.open("ZARN", {10, 10}, {1280, 720}));
    CHECK(system.monitorDpi({10, 10}) == (dpi ? dpi : 96));
    // 144 / 96 is a scale of 1.5, applied to position and size alike: 10 becomes 15, 1280 becomes
    // 1920 and 720 becomes 1080.
    if (dpi == 144) {
        const RECT rect = windowRect(system.handle());
        CHECK(rect.left == 15);
        CHECK(rect.top == 15);
        CHECK(rect.right - rect.left == 1920);
        CHECK(rect.bottom - rect.top == 1080);
    }
    // The frame message is still in the queue here, so the window must be hidden. pumpMessages
    // then delivers it and the window is shown.
    CHECK_FALSE(IsWindowVisible(reinterpret_cast<HWND>(system.handle())));
    pumpMessages();
    CHECK(IsWindowVisible(reinterpret_cast<HWND>(system.handle())));
    CHECK(window.revealCount() == 1);
    CHECK_FALSE(engine.visibleBeforeFrame);
}

TEST_CASE("the title bar follows AppsUseLightTheme; a value that is not a DWORD changes nothing")
{
    struct Row { std::string name; DWORD type; std::wstring text; DWORD number; std::optional<bool> dark; };
    // An empty expected value means that no theme was applied at all, which is different from
    // light.
    const Row rows[] = {
        {"0 is dark", REG_DWORD, L"", 0, true},
        {"1 is light", REG_DWORD, L"", 1, false},
        {"text is ignored", REG_SZ, L"0", 0, std::nullopt},
    };
    for (const Row& row : rows) {
        CAPTURE(row.name);
        if (row.type == REG_DWORD)
            setThemeValue(REG_DWORD, &row.number, sizeof(row.number));
        else
            setThemeValue(REG_SZ, row.text.c_str(), static_cast<DWORD>((row.text.size() + 1) * sizeof(wchar_t)));
        Win32Window system;
        ChildWindowEngine engine;
        HostWindow window(system, engine, {});
        REQUIRE(window.open("ZARN", {10, 10}, {1280, 720}));
        CHECK(system.darkTitleBar() == row.dark);
        // The system's colour change applies the value again.
        const DWORD light = 1;
        setThemeValue(REG_DWORD, &light, sizeof(light));
        // Sent, not posted, so the window has handled the change by the time the next line checks
        // it. Whatever the row began with, the title bar must now be light.
        SendMessageW(reinterpret_cast<HWND>(system.handle()), 0x0320 /* WM_DWMCOLORIZATIONCOLORCHANGED */, 0, 0);
        CHECK(system.darkTitleBar() == false);
    }
    // Removes the value so that it does not carry over into later tests.
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kPersonalize, L"AppsUseLightTheme");
}

TEST_CASE("the window class is registered once and unregistered with the last window")
{
    WNDCLASSEXW info{};
    // GetClassInfoExW needs the structure's size filled in beforehand.
    info.cbSize = sizeof(info);
    {
        ChildWindowEngine engine;
        Win32Window first;
        HostWindow one(first, engine, {});
        REQUIRE(one.open("ZARN", {10, 10}, {640, 480}));
        {
            // The second window ends with this inner scope while the first is still open, so the
            // class must survive it. Both the system and the window's own record are asked.
            Win32Window second;
            HostWindow two(second, engine, {});
            REQUIRE(two.open("ZARN", {20, 20}, {640, 480}));
        }
        CHECK(GetClassInfoExW(GetModuleHandleW(nullptr), Win32Window::className, &info));
        CHECK(Win32Window::classRegistered());
    }
    CHECK_FALSE(Win32Window::classRegistered());
    CHECK_FALSE(GetClassInfoExW(GetModuleHandleW(nullptr), Win32Window::className, &info));
}

TEST_CASE("the message table: DPI change, size, and the content filling the client area")
{
    Win32Window system;
    ChildWindowEngine engine;
    HostWindow window(system, engine, {});
    REQUIRE(window.open("ZARN", {10, 10}, {640, 480}));
    const HWND host = reinterpret_cast<HWND>(system.handle());
    HWND content = GetWindow(host, GW_CHILD);
    REQUIRE(content);

    // 120 DPI is a scale of 1.25. The rectangle is the one the system would suggest, and the host
    // must take it as it stands: left 40, top 30, 800 wide, 600 high.
    RECT suggested{40, 30, 40 + 800, 30 + 600};
    CHECK(SendMessageW(host, 0x02E0 /* WM_DPICHANGED */, MAKEWPARAM(120, 120), reinterpret_cast<LPARAM>(&suggested)) == 0);
    const RECT moved = windowRect(system.handle());
    CHECK(moved.left == 40);
    CHECK(moved.top == 30);
    CHECK(moved.right - moved.left == 800);
    CHECK(moved.bottom - moved.top == 600);

    // The engine's child has no border, so its client area is its full size and can be compared
    // directly with the host's client area.
    RECT client{};
    GetClientRect(host, &client);
    RECT inner{};
    GetClientRect(content, &inner);
    CHECK(inner.right == client.right);
    CHECK(inner.bottom == client.bottom);

    // Destroying the window releases the engine; without exit-on-close no quit is posted.
    DestroyWindow(host);
    CHECK(engine.released == 1);
    CHECK_FALSE(window.isOpen());
    MSG message;
    // The filter lets through nothing but WM_QUIT, so other messages still in the queue do not
    // affect the check.
    CHECK_FALSE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_CASE("the program: arguments to the engine, shown on the first frame, closing ends with 0")
{
    Win32HostProcess process;
    process.setCommandLine(L"zarn_app.exe \"a b\" c");
    Win32Window system;
    ChildWindowEngine engine;
    // Without this nothing would close the window, and runHost would stay in its message loop.
    // With it, the first frame posts WM_CLOSE.
    engine.closeAfterFirstFrame = true;
    CHECK(runHost(process, system, engine) == 0);
    CHECK(engine.project.entryPointArguments == std::vector<std::string>{"a b", "c"});
    CHECK(engine.project.applicationLibraryPath == u"data\\app.dll");
    CHECK_FALSE(engine.visibleBeforeFrame);
    CHECK(engine.visibleAfterFrame);
    // The engine belongs to the test and outlives the run, so what it recorded can be read after
    // runHost returns.
    CHECK(engine.released == 1);
}

TEST_CASE("the program: an engine that cannot be made ends with 1 and no window is shown")
{
    Win32HostProcess process;
    process.setCommandLine(L"zarn_app.exe");
    Win32Window system;
    ChildWindowEngine engine;
    engine.makesView = false;
    CHECK(runHost(process, system, engine) == 1);
    MSG message;
    // A WM_QUIT left in the queue would end the message loop of a later test on this thread as
    // soon as it started.
    CHECK_FALSE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_CASE("the program's resources: icon, version, update-signing key")
{
    // A null module name means the running program, so the resources checked in this test are
    // those linked into the test program itself.
    CHECK(LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(Win32Window::iconResource)) != nullptr);
    const std::optional<std::string> key = updatePublicKeyResource(GetModuleHandleW(nullptr));
    REQUIRE(key.has_value());
    // The embedded key must match the key file byte for byte, line ends included.
    CHECK(*key == readFile(ZARN_TEST_KEY_DIR "/public.pem"));
    CHECK(parseDsaPublicKeyPem(*key).has_value());

    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    const DWORD size = GetFileVersionInfoSizeW(path, nullptr);
    REQUIRE(size > 0);
    std::vector<char> block(size);
    REQUIRE(GetFileVersionInfoW(path, 0, size, block.data()));
    void* text = nullptr;
    UINT length = 0;
    // The block in the path is US English (0409) with code page 1252 (04e4). VerQueryValueW
    // returns a pointer into the block's own memory, so the vector must live as long as the text
    // is used.
    REQUIRE(VerQueryValueW(block.data(), L"\\StringFileInfo\\040904e4\\FileDescription", &text, &length));
    CHECK(std::wstring(static_cast<wchar_t*>(text)) == L"ZARN - AI-Powered Chat Assistant");
}

TEST_CASE("the updater runs a downloaded update only when its DSA signature holds")
{
    // Made by the test run: a key pair, a payload, its signature and one by another key.
    const std::string folder = environment("ZARN_TEST_UPDATE_DIR");
    REQUIRE_MESSAGE(!folder.empty(), "ZARN_TEST_UPDATE_DIR is not set");
    const std::string publicKey = readFile(folder + "/public.pem");
    const std::string payload = readFile(folder + "/update.exe");
    const std::string signature = readFile(folder + "/update.sig");
    const std::string foreignSignature = readFile(folder + "/foreign.sig");
    REQUIRE(!payload.empty());
    REQUIRE(parseDsaPublicKeyPem(publicKey).has_value());
    // The verifier is tried directly first, with a good and a foreign signature, so a failure in
    // the rows below can be told apart from a fault in the test's own files.
    CHECK(verifyDsaSignature(*parseDsaPublicKeyPem(publicKey), payload, signature));
    CHECK_FALSE(verifyDsaSignature(*parseDsaPublicKeyPem(publicKey), payload, foreignSignature));

    std::string tampered = payload;
    // One flipped bit leaves the length unchanged, so the length given in the feed still fits and
    // the signature is what gives the change away.
    tampered[tampered.size() / 2] ^= 0x01;

    struct Row { std::string name; std::string served; std::string signature; std::string version; Win32Updater::Status status; bool runs; };
    // The "not newer" row carries a good signature, so the version alone must stop it: 1.5.9
    // against the running 1.5.9+25.
    const Row rows[] = {
        {"signed by the key", payload, signature, "1.6.0", Win32Updater::Status::installerStarted, true},
        {"signed by another key", payload, foreignSignature, "1.6.0", Win32Updater::Status::failed, false},
        {"changed after signing", tampered, signature, "1.6.0", Win32Updater::Status::failed, false},
        {"not signed", payload, "", "1.6.0", Win32Updater::Status::failed, false},
        {"not newer", payload, signature, "1.5.9", Win32Updater::Status::upToDate, false},
    };
    for (const Row& row : rows) {
        CAPTURE(row.name);
        std::map<std::string, std::string> routes{{"/update.exe", row.served}};
        // Two servers are needed because the feed must name the download's port, which is known
        // only once the first server is listening. This server copies the routes before the feed
        // is added to them.
        LoopbackServer server(routes);
        routes["/api/updates/appcast.xml"] = feedWith(row.version, server.url("/update.exe"), row.signature, row.served.size());
        LoopbackServer feed(routes);
        std::wstring ranFile;
        std::string ranContent;
        // The first callback agrees to the update. The second takes the place of starting the
        // installer: it notes the file's path and reads its content at once, while the updater is
        // still waiting for the answer.
        Win32Updater updater(publicKey, "1.5.9+25", {[](const AppcastItem&) { return true; }, [&](const std::wstring& file) {
                                                          ranFile = file;
                                                          std::ifstream in(file.c_str(), std::ios::binary);
                                                          ranContent.assign(std::istreambuf_iterator<char>(in), {});
                                                          return true;
                                                      }});
        updater.setFeedUrl(feed.url("/api/updates/appcast.xml?os=windows"));
        const Win32Updater::Result result = updater.checkForUpdates();
        CAPTURE(result.message);
        CHECK(result.status == row.status);
        // Holds exactly when a file was run in the rows that expect it and none was run in the
        // others.
        CHECK(ranFile.empty() != row.runs);
        if (row.runs) {
            // The message form avoids printing two whole binary payloads when the comparison
            // fails.
            CHECK_MESSAGE(ranContent == payload, "the file run is not the payload");
            DeleteFileW(ranFile.c_str());
        }
    }

    // A feed that cannot be read is a failure with words, not an update.
    Win32Updater updater(publicKey, "1.5.9+25", {[](const AppcastItem&) { return true; }, [](const std::wstring&) { return true; }});
    // With no routes, every path gets a 404, and the status code must show up in the updater's
    // message.
    LoopbackServer empty({});
    updater.setFeedUrl(empty.url("/missing.xml"));
    const Win32Updater::Result missing = updater.checkForUpdates();
    CHECK(missing.status == Win32Updater::Status::failed);
    CHECK(missing.message.find("404") != std::string::npos);
    // A program without a DSA key refuses to check.
    Win32Updater keyless("not a key", "1.5.9+25", {});
    keyless.setFeedUrl(empty.url("/missing.xml"));
    CHECK(keyless.checkForUpdates().status == Win32Updater::Status::failed);
}

// The host core: window sequence, arguments, DPI scaling, dark mode, message routing, exit codes.
#include "doctest/doctest.h"
#include "fake_host.h"
#include "utf16_table.h"

#include "core/host_policy.h"
#include "core/text_conversion.h"

#include <algorithm>

using namespace zarn::host;
using namespace zarn::host::test;

namespace {

// A window system, an engine and a process wired to one call log.
struct Rig {
    // Declared first because the fakes keep a reference to it: it is built before them and
    // destroyed after them, so a late "engine released" still has a log to go to.
    CallLog log;
    FakeWindowSystem system{log};
    FakeEngine engine{log};
    FakeProcess process{log};
};

// 0x100 is the handle that FakeWindowSystem gives its window.
WindowMessage message(MessageKind kind) { return WindowMessage{kind, {}, 0x100, 0, 0, 0}; }

}  // namespace

TEST_CASE("the DPI of the monitor scales origin and size, truncated toward zero")
{
    struct Row { int dpi; Rect expected; };
    // At 120 DPI the factor is 120 / 96 = 1.25: the origin 10 becomes 12.5 and is cut to 12, and
    // 1280x720 becomes 1600x900. At 168 the factor is 1.75, so 17.5 is cut to 17, where rounding
    // would give 18.
    const Row rows[] = {
        {96, {10, 10, 10 + 1280, 10 + 720}},
        {120, {12, 12, 12 + 1600, 12 + 900}},
        {144, {15, 15, 15 + 1920, 15 + 1080}},
        {168, {17, 17, 17 + 2240, 17 + 1260}},
    };
    for (const Row& row : rows) {
        CAPTURE(row.dpi);
        CHECK(scaleToDpi({10, 10}, {1280, 720}, row.dpi) == row.expected);
        // A new rig for each row, so createdAt comes from this row's window.
        Rig rig;
        rig.system.dpi = row.dpi;
        HostWindow window(rig.system, rig.engine, {});
        REQUIRE(window.open("ZARN", {10, 10}, {1280, 720}));
        CHECK(rig.system.createdAt == row.expected);
    }
}

TEST_CASE("the host's UTF-16 conversion follows the table; invalid text gives an empty text")
{
    for (const Utf16Case& c : utf16Cases()) {
        CAPTURE(c.name);
        CHECK(utf16ToUtf8(c.text) == c.utf8);
    }
}

// doctest runs the case again from the top for each SUBCASE, so each one starts with an untouched
// rig.
TEST_CASE("the application gets the arguments without the program path, each in its place")
{
    Rig rig;
    SUBCASE("two arguments, one with a space")
    {
        rig.process.commandLine = std::vector<std::u16string>{u"C:\\zarn\\zarn_app.exe", u"a b", u"c"};
        runHost(rig.process, rig.system, rig.engine);
        CHECK(rig.engine.project.entryPointArguments == std::vector<std::string>{"a b", "c"});
    }
    // 0xD800 is the first half of a surrogate pair with no second half. Its argument is kept as an
    // empty text, not dropped, so "y" stays in third place.
    SUBCASE("an unpaired surrogate becomes an empty text; the others pass unchanged")
    {
        rig.process.commandLine = std::vector<std::u16string>{u"zarn_app.exe", u"x", std::u16string{char16_t(0xD800)}, u"y"};
        runHost(rig.process, rig.system, rig.engine);
        CHECK(rig.engine.project.entryPointArguments == std::vector<std::string>{"x", "", "y"});
    }
    SUBCASE("no arguments, or a command line that cannot be split: an empty list")
    {
        // The two runs in this subcase share one rig; the second replaces the project that the
        // first one left in the engine.
        rig.process.commandLine = std::nullopt;
        runHost(rig.process, rig.system, rig.engine);
        CHECK(rig.engine.project.entryPointArguments.empty());
        rig.process.commandLine = std::vector<std::u16string>{u"zarn_app.exe"};
        runHost(rig.process, rig.system, rig.engine);
        CHECK(rig.engine.project.entryPointArguments.empty());
    }
}

TEST_CASE("the engine project comes from the data folder")
{
    const EngineProject project = makeEngineProject(u"data");
    CHECK(project.assetsPath == u"data\\qml");
    CHECK(project.icuDataPath == u"data\\icudtl.dat");
    CHECK(project.applicationLibraryPath == u"data\\app.dll");
    CHECK(project.entryPointName.empty());
    CHECK(project.startOption1 == 0);
    CHECK(project.startOption2 == 0);
    // The second argument replaces the path separator and the library's file name; the defaults
    // seen above are a backslash and "app.dll".
    const EngineProject posix = makeEngineProject(u"/opt/zarn", {u'/', u"libapp.so"});
    CHECK(posix.applicationLibraryPath == u"/opt/zarn/libapp.so");
}

// Each subcase breaks a single step, and the checks below then run once for each of them.
TEST_CASE("a window, engine or view that cannot be made ends with 1 and nothing is ever shown")
{
    Rig rig;
    SUBCASE("no window") { rig.system.canCreate = false; }
    SUBCASE("no view controller") { rig.engine.makesView = false; }
    SUBCASE("no engine") { rig.engine.withEngine = false; }
    SUBCASE("no view") { rig.engine.viewHandle = 0; }
    CHECK(runHost(rig.process, rig.system, rig.engine) == 1);
    CHECK_FALSE(rig.log.has("show"));
    CHECK_FALSE(rig.log.has("loop"));
    // The 1 comes from runHost's return value. No quit is posted, since the loop was never
    // entered.
    CHECK(rig.system.quits.empty());
    // In the last three subcases the window had already been created, so it has to be taken down
    // again.
    CHECK_FALSE(rig.system.exists);
}

TEST_CASE("closing the window releases the engine, ends the loop and the process with 0")
{
    Rig rig;
    HostWindow window(rig.system, rig.engine, {});
    REQUIRE(window.open("ZARN", {10, 10}, {1280, 720}));
    // open() alone does not make closing the window end the loop; without this call no quit would
    // be expected below.
    window.setExitOnClose(true);
    rig.engine.last->nextFrame();
    // The system has destroyed the window and says so.
    CHECK(rig.system.send(message(MessageKind::destroy)) == 0);
    CHECK(rig.system.quits == std::vector<int>{0});
    CHECK(rig.log.has("engine released"));
    CHECK_FALSE(window.isOpen());
    // The system has already destroyed the window, so the host must not ask for it a second time.
    CHECK_FALSE(rig.log.has("destroy"));

    Rig run;
    // `last` is read inside the loop because the view does not exist until runHost has opened the
    // window.
    run.process.loop = [&run] { run.engine.last->nextFrame(); };
    CHECK(runHost(run.process, run.system, run.engine) == 0);
    CHECK(run.log.count("show") == 1);
}

TEST_CASE("the window is shown exactly once, on the engine's first frame")
{
    Rig rig;
    HostWindow window(rig.system, rig.engine, {});
    REQUIRE(window.open("ZARN", {10, 10}, {1280, 720}));
    CHECK_FALSE(rig.system.visible);
    // The redraw is requested while the window is still hidden; showing it waits for the frame.
    CHECK(rig.log.has("redraw"));
    rig.engine.last->nextFrame();
    // The fake still holds the callback, so this call reaches the host again, which has to ignore
    // it.
    rig.engine.last->nextFrame();
    CHECK(rig.system.visible);
    CHECK(rig.log.count("show") == 1);
    CHECK(window.revealCount() == 1);
}

TEST_CASE("an engine that cannot start the application after all: never shown, exit 1")
{
    Rig rig;
    // The failure comes when the loop is already running. The frame that follows must not reveal
    // the window, and the exit code is 1 although the loop itself ended normally.
    rig.process.loop = [&rig] {
        rig.engine.last->failure();
        rig.engine.last->nextFrame();
    };
    CHECK(runHost(rig.process, rig.system, rig.engine) == 1);
    CHECK_FALSE(rig.log.has("show"));
}

TEST_CASE("exit-on-close is set only after a successful open")
{
    Rig rig;
    // The window dies while it is being created: no quit may be posted.
    rig.system.whileCreating = {message(MessageKind::destroy)};
    CHECK(runHost(rig.process, rig.system, rig.engine) == 1);
    CHECK(rig.system.quits.empty());
    // After a successful open, the same message ends the loop.
    Rig run;
    run.process.loop = [&run] { run.system.send(message(MessageKind::destroy)); };
    CHECK(runHost(run.process, run.system, run.engine) == 0);
    CHECK(run.system.quits == std::vector<int>{0});
}

TEST_CASE("the engine gets the nine native services in order, then the view becomes the content")
{
    Rig rig;
    HostWindow window(rig.system, rig.engine, {});
    // Set before open(), which reads it. It differs from the requested 1280x720, so the check
    // shows that the engine gets the client area and not the requested size.
    rig.system.client = {0, 0, 1904, 1041};
    REQUIRE(window.open("ZARN", {10, 10}, {1280, 720}));
    const std::vector<NativeService> expected{
        NativeService::deepLinks,   NativeService::audioPlayback, NativeService::automaticUpdates,
        NativeService::connectivity, NativeService::firebaseCore, NativeService::secureStorage,
        NativeService::permissions, NativeService::audioRecording, NativeService::urlLauncher,
    };
    CHECK(rig.engine.last->services == expected);
    CHECK(rig.engine.size == Size{1904, 1041});
    CHECK(rig.engine.host == 0x100);
    // Only the last four calls matter here; the log also holds the creation of the window and the
    // view. 512 is the view's handle 0x200 in decimal.
    const std::vector<std::string> tail(rig.log.calls.end() - 4, rig.log.calls.end());
    CHECK(tail == std::vector<std::string>{"adopt 512", "move 512 1904x1041", "focus 512", "redraw"});
}

TEST_CASE("the engine sees every message first; what it handles goes no further")
{
    Rig rig;
    HostWindow window(rig.system, rig.engine, {});
    REQUIRE(window.open("ZARN", {10, 10}, {1280, 720}));
    // Handles size messages alone and leaves the others to the window.
    rig.engine.last->hook = [](const WindowMessage& m) -> std::optional<std::intptr_t> {
        if (m.kind == MessageKind::size)
            return 42;
        return std::nullopt;
    };
    rig.log.calls.clear();
    // The engine's answer is returned as it is, and no "move" follows, so the window did not act
    // on the message itself.
    CHECK(window.handleMessage(message(MessageKind::size)) == 42);
    CHECK(rig.log.calls == std::vector<std::string>{"hook"});
    rig.log.calls.clear();
    CHECK(window.handleMessage(message(MessageKind::activate)) == 0);
    CHECK(rig.log.calls == std::vector<std::string>{"hook", "focus 512"});
}

TEST_CASE("the window's own messages")
{
    Rig rig;
    // Light when the window opens, so the change to 0 further down is a real switch to dark.
    rig.system.lightTheme = 1;
    HostWindow window(rig.system, rig.engine, {});
    REQUIRE(window.open("ZARN", {10, 10}, {1280, 720}));
    rig.log.calls.clear();

    WindowMessage dpi = message(MessageKind::dpiChanged);
    // The suggested rectangle is taken over as given, without scaling it again: 100 to 1700 and 50
    // to 950 give 1600x900 at 100,50.
    dpi.suggested = {100, 50, 100 + 1600, 50 + 900};
    CHECK(window.handleMessage(dpi) == 0);
    CHECK(rig.log.has("bounds 100,50 1600x900"));

    rig.system.client = {0, 0, 800, 600};
    CHECK(window.handleMessage(message(MessageKind::size)) == 0);
    CHECK(rig.log.has("move 512 800x600"));

    rig.system.lightTheme = 0;
    CHECK(window.handleMessage(message(MessageKind::colourChange)) == 0);
    CHECK(rig.system.darkTitleBar == true);

    // Font change: the engine reloads, then the default processing applies.
    rig.log.calls.clear();
    // No value means that the system's default processing still has to run; 0 would mean the
    // message is done with.
    CHECK_FALSE(window.handleMessage(message(MessageKind::fontChange)).has_value());
    CHECK(rig.log.calls == std::vector<std::string>{"hook", "fonts reloaded"});
    CHECK_FALSE(window.handleMessage(message(MessageKind::other)).has_value());
}

TEST_CASE("without a view, font changes and other messages get the default processing")
{
    Rig rig;
    rig.engine.makesView = false;
    HostWindow window(rig.system, rig.engine, {});
    // The failed open() leaves an object that can still receive messages, which the calls below
    // depend on.
    CHECK_FALSE(window.open("ZARN", {10, 10}, {1280, 720}));
    rig.log.calls.clear();
    CHECK_FALSE(window.handleMessage(message(MessageKind::fontChange)).has_value());
    // Size and activate still count as handled without a view; there is just nothing to move or
    // focus, so the log stays empty.
    CHECK(window.handleMessage(message(MessageKind::size)) == 0);
    CHECK(window.handleMessage(message(MessageKind::activate)) == 0);
    CHECK(rig.log.calls.empty());
}

TEST_CASE("the title bar follows AppsUseLightTheme: 0 dark, 1 light, unreadable unchanged")
{
    CHECK(darkModeFor(0u) == true);
    CHECK(darkModeFor(1u) == false);
    // Only 0 means dark; any other number, such as 7, counts as light.
    CHECK(darkModeFor(7u) == false);
    CHECK_FALSE(darkModeFor(std::nullopt).has_value());
    Rig rig;
    HostWindow window(rig.system, rig.engine, {});
    REQUIRE(window.open("ZARN", {10, 10}, {1280, 720}));
    // The rig's lightTheme has no value, so opening the window must leave the title bar alone.
    CHECK_FALSE(rig.system.darkTitleBar.has_value());
}

TEST_CASE("console: the parent's when there is one, a new one only under a debugger")
{
    struct Row { bool parent; bool debugger; bool opens; };
    // The first row has both a parent console and a debugger: the parent's console wins and no new
    // one is opened.
    for (const Row row : {Row{true, true, false}, Row{false, true, true}, Row{false, false, false}}) {
        Rig rig;
        rig.process.parentConsole = row.parent;
        rig.process.debugger = row.debugger;
        runHost(rig.process, rig.system, rig.engine);
        CHECK(rig.log.has("debug console") == row.opens);
    }
}

TEST_CASE("COM is given back after the loop only when it was taken, before the window goes")
{
    Rig rig;
    rig.process.loop = [&rig] { rig.engine.last->nextFrame(); };
    CHECK(runHost(rig.process, rig.system, rig.engine) == 0);
    // Positions in the log stand for time: the loop ends, then COM is released, then the engine
    // goes.
    const auto& calls = rig.log.calls;
    const auto uninit = std::find(calls.begin(), calls.end(), "com uninit");
    const auto released = std::find(calls.begin(), calls.end(), "engine released");
    REQUIRE(uninit != calls.end());
    CHECK(uninit < released);
    CHECK(std::find(calls.begin(), calls.end(), "loop ended") < uninit);

    Rig failing;
    // A failed COM start does not stop the host, which still ends with 0, but there must then be
    // no matching release.
    failing.process.comWorks = false;
    CHECK(runHost(failing.process, failing.system, failing.engine) == 0);
    CHECK_FALSE(failing.log.has("com uninit"));
}

TEST_CASE("the window and its engine go with the window object")
{
    Rig rig;
    {
        // In a scope of its own, so that its destructor has run by the time of the checks while
        // the rig still exists.
        HostWindow window(rig.system, rig.engine, {});
        REQUIRE(window.open("ZARN", {10, 10}, {1280, 720}));
    }
    CHECK(rig.log.has("engine released"));
    // No destroy message was sent here, so the window is only gone if the destructor asked the
    // system to destroy it.
    CHECK_FALSE(rig.system.exists);
}

// zarn_app on Windows (a Windows build with Qt for Windows): the host core over the Win32 window and
// the Qt engine; Qt's event loop is the program's message loop.

#include "core/run_host.h"
#include "qt/qt_engine.h"
#include "win32/win32_process.h"
#include "win32/win32_window.h"

#include <QGuiApplication>

#include <windows.h>

namespace {

// Qt's loop dispatches the window's messages and ends on the quit message the window posts.
class QtWin32HostProcess : public zarn::host::Win32HostProcess {
public:
    void runMessageLoop() override { QGuiApplication::exec(); }
};

}  // namespace

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int)
{
    // The arguments come from the process's command line (runHost); Qt gets only the program name.
    static char programName[] = "zarn_app";
    static char* qtArguments[] = {programName, nullptr};
    static int qtArgumentCount = 1;
    QGuiApplication application(qtArgumentCount, qtArguments);
    QGuiApplication::setApplicationName(QStringLiteral("ZARN"));
    QGuiApplication::setOrganizationName(QStringLiteral("ZARN"));

    zarn::host::HostSettings settings;
    settings.dataRoot = (QCoreApplication::applicationDirPath() + QStringLiteral("/data")).replace(u'/', u'\\').toStdU16String();
    QtWin32HostProcess process;
    zarn::host::Win32Window system;
    zarn::host::QtEngine engine;
    return zarn::host::runHost(process, system, engine, settings);
}

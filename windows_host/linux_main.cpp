// zarn_app on Linux: the host core over Qt windows and the Qt engine; the app library sits beside the
// program.

#include "core/run_host.h"
#include "qt/linux_window_system.h"
#include "qt/qt_engine.h"
#include "core/startup/startup_trace.h"

#include <QGuiApplication>

int main(int argc, char** argv)
{
    zarn::StartupTrace::mark("host-main");
    QGuiApplication application(argc, argv);
    zarn::StartupTrace::mark("host-gui-ready");
    QGuiApplication::setApplicationName(QStringLiteral("ZARN"));
    QGuiApplication::setOrganizationName(QStringLiteral("ZARN"));

    zarn::host::HostSettings settings;
    settings.dataRoot = QCoreApplication::applicationDirPath().toStdU16String();
    settings.layout = {u'/', u"libapp.so"};
    zarn::host::LinuxHostProcess process;
    zarn::host::LinuxWindowSystem system;
    zarn::host::QtEngine engine;
    return zarn::host::runHost(process, system, engine, settings);
}

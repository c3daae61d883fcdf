// The start-up baseline: a bare Qt Quick application with the controls of a typical first page
// (Material style, a tool bar, a 20-row list, a text field, buttons), built with the same Qt and
// build type as ZARN. It answers the same start-up hook as the application:
// ZARN_QUIT_AFTER_FIRST_FRAME=N prints the first frame's time and quits N ms after that frame, and with
// ZARN_TRACE_STARTUP it prints the application's start-up marks where it has the same steps.
#include "../next_frame.h"
#include "core/startup/startup_trace.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv)
{
    zarn::StartupTrace::mark("host-main");
    QGuiApplication application(argc, argv);
    zarn::StartupTrace::mark("host-gui-ready");
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QQmlApplicationEngine engine;
    zarn::StartupTrace::mark("engine-created");
    zarn::StartupTrace::mark("root-view-load");
    engine.load(QUrl(QStringLiteral("qrc:/BareQuick/bare_quick/Main.qml")));
    zarn::StartupTrace::mark("root-view-loaded");
    if (engine.rootObjects().isEmpty())
        return 1;
    bool delayValid = false;
    const int delay = qEnvironmentVariableIntValue("ZARN_QUIT_AFTER_FIRST_FRAME", &delayValid);
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    if (delayValid && delay > 0 && window) {
        whenNextFrameDrawn(window, [delay](long long epochUs) {
            QMetaObject::invokeMethod(qApp, [delay, epochUs] {
                std::printf("first-page-frame-epoch-us %lld\n", epochUs);
                std::fflush(stdout);
                QTimer::singleShot(delay, qApp, [] { QCoreApplication::exit(0); });
            });
        });
    }
    return QGuiApplication::exec();
}

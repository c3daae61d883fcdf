// The start-up baseline: a bare Qt Quick application with the controls of a typical first page
// (Material style, a tool bar, a 20-row list, a text field, buttons), built with the same Qt and
// build type as ZARN. It answers the same start-up hook as the application:
// ZARN_QUIT_AFTER_FIRST_FRAME=N prints the first frame's time and quits N ms after that frame, and with
// ZARN_TRACE_STARTUP it prints the application's start-up marks where it has the same steps.
// For bench/idle_pages.sh: ZARN_BENCH_IDLE_MS=N measures the window at rest for N ms after
// ZARN_BENCH_SETTLE_MS (3 s) from its first frame, prints "idle-page bare CPU_MS WALL_MS FRAMES" and
// quits; ZARN_BENCH_LOOP="SIZE FPS" adds one looping animation of that size drawn at that rate.
#include "../idle_cpu.h"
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
    const QStringList loop = qEnvironmentVariable("ZARN_BENCH_LOOP").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (loop.size() == 2)
        engine.setInitialProperties({{QStringLiteral("loopSize"), loop[0].toInt()}, {QStringLiteral("loopFps"), loop[1].toInt()}});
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
    const int idleMs = qEnvironmentVariableIntValue("ZARN_BENCH_IDLE_MS");
    if (idleMs > 0 && window) {
        bool settleValid = false;
        const int settleMs = qEnvironmentVariableIntValue("ZARN_BENCH_SETTLE_MS", &settleValid);
        measureIdle(window, settleValid ? settleMs : 3000, idleMs, [loop](IdleSample sample) {
            const QString name = loop.size() == 2 ? QStringLiteral("bare+loop:%1px@%2fps").arg(loop[0], loop[1])
                                                  : QStringLiteral("bare");
            std::printf("idle-page %s %.1f %.1f %d\n", qPrintable(name), sample.cpuMs, sample.wallMs, sample.frames);
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
    }
    return QGuiApplication::exec();
}

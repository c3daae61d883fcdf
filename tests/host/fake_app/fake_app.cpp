// A stand-in for the app library, for the host's own tests: it starts in the host's event loop like
// the real one and reports what the host did with its root view on standard output.
//   ZARN_FAKE_APP_MODE=close   a root view; once the host shows its window, the "user" closes it
//   ZARN_FAKE_APP_MODE=broken  a root view that does not load: start-up fails with code 1
#include "app_entry.h"

#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>
#include <cstdio>

struct ZarnApplication {
    QQmlApplicationEngine engine;
};

namespace {

void say(const char* text)
{
    std::fprintf(stdout, "%s\n", text);
    std::fflush(stdout);
}

QWindow* topLevelOf(QWindow* window)
{
    while (window->parent())
        window = window->parent();
    return window;
}

}  // namespace

extern "C" Q_DECL_EXPORT ZarnApplication* zarn_start(int argc, char** argv, const ZarnHost* host)
{
    for (int i = 0; i < argc; ++i)
        std::fprintf(stdout, "argument [%s]\n", argv[i]);
    auto* application = new ZarnApplication;
    const ZarnHost copy = *host;
    QTimer::singleShot(0, &application->engine, [application, copy] {
        const bool broken = qEnvironmentVariable("ZARN_FAKE_APP_MODE") == QLatin1String("broken");
        application->engine.loadData(broken ? QByteArray("import QtQuick\nWindow { this is not QML")
                                            : QByteArray("import QtQuick\nWindow { visible: false; color: \"steelblue\"; Rectangle { width: 100; height: 100; color: \"orange\" } }"));
        auto* root = application->engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(application->engine.rootObjects().constFirst());
        if (!root) {
            std::fprintf(stderr, "ZARN could not start: the root view could not be loaded\n");
            copy.startFailed(copy.context);
            QCoreApplication::exit(1);
            return;
        }
        QObject::connect(root, &QQuickWindow::frameSwapped, root, [] { say("frame"); }, Qt::DirectConnection);
        copy.rootCreated(copy.context, root);
        QWindow* top = topLevelOf(root);
        if (top == root) {
            say("root not placed in a host window");
            QCoreApplication::exit(3);
            return;
        }
        QObject::connect(top, &QWindow::visibleChanged, top, [top](bool visible) {
            if (!visible)
                return;
            say("host window shown");
            QTimer::singleShot(100, top, [top] { top->close(); });
        });
    });
    return application;
}

extern "C" Q_DECL_EXPORT void zarn_stop(ZarnApplication* application)
{
    say("stopped");
    delete application;
}

// For bench/idle_pages.sh: runs the application library as zarn_app does (its whole-application entry,
// in this program's QGuiApplication), then shows every page of the route table in turn, as the router
// builds it for a navigation, and measures each one at rest: the process's processor time over
// ZARN_BENCH_IDLE_MS (10 s) after ZARN_BENCH_SETTLE_MS (3 s), and the frames drawn meanwhile. Prints
// one line per page: "idle-page LOCATION CPU_MS WALL_MS FRAMES", then exits.
// Both keys must be stored (the script does it), so that the router shows pages other than onboarding.
#include "app_entry.h"
#include "core/router/route_table.h"
#include "../idle_cpu.h"

#include <QGuiApplication>
#include <QLibrary>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTimer>
#include <cstdio>
#include <functional>

namespace {

QQuickWindow* rootWindow()
{
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (auto* quick = qobject_cast<QQuickWindow*>(window); quick && qmlEngine(quick))
            return quick;
    }
    return nullptr;
}

// The location to show for a route pattern: parameters get a value the page can be opened with (the
// built-in add-on for its configuration; ids the silent backend never answers for elsewhere).
QString locationOf(const QString& name, QString pattern)
{
    pattern.replace(QStringLiteral(":id"), name == QLatin1String("addon-config") ? QStringLiteral("wazuh-siem")
                                                                                : QStringLiteral("bench-1"));
    return pattern;
}

int envMs(const char* name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("ZARN"));
    QGuiApplication::setOrganizationName(QStringLiteral("ZARN"));
    QLibrary library(QCoreApplication::applicationDirPath() + QStringLiteral("/libapp.so"));
    const auto entry = reinterpret_cast<ZarnEntry>(library.resolve("zarn_entry"));
    if (!entry) {
        std::fprintf(stderr, "cannot load the application library: %s\n", qPrintable(library.errorString()));
        return 1;
    }
    const int settleMs = envMs("ZARN_BENCH_SETTLE_MS", 3000);
    const int idleMs = envMs("ZARN_BENCH_IDLE_MS", 10000);

    QStringList locations;
    for (const auto& [name, pattern] : zarn::RouteTable().namedPatterns())
        locations << locationOf(name, pattern);
    const QString only = qEnvironmentVariable("ZARN_BENCH_PAGES");
    if (!only.isEmpty()) {
        const QStringList wanted = only.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        locations.removeIf([&](const QString& location) { return !wanted.contains(location); });
    }

    QObject* router = nullptr;
    qsizetype next = 0;
    std::function<void()> showNext;
    // Polled until the router has finished the navigation asked for: the page is then built.
    QTimer poll;
    poll.setInterval(5);
    QString waitingFor;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QQuickWindow* window = rootWindow();
        if (!window)
            return;
        if (!router) {
            const int type = qmlTypeId("Zarn.Ui", 1, 0, "RouterProvider");
            router = type >= 0 ? qmlEngine(window)->singletonInstance<QObject*>(type) : nullptr;
            if (!router) {
                std::fprintf(stderr, "no router in the root view\n");
                QCoreApplication::exit(1);
                return;
            }
        }
        const QString path = router->property("currentPath").toString();
        const bool navigating = router->property("navigating").toBool();
        if (waitingFor.isEmpty()) {
            // The start: wait for the first page (home once both keys are found).
            if (path == QLatin1String("/onboarding")) {
                std::fprintf(stderr, "the application shows onboarding: store both keys first\n");
                QCoreApplication::exit(1);
                return;
            }
            if (path != QLatin1String("/") || navigating)
                return;
            poll.stop();
            showNext();
            return;
        }
        if (navigating || path != waitingFor)
            return;
        poll.stop();
        measureIdle(window, settleMs, idleMs, [&, location = waitingFor](IdleSample sample) {
            std::printf("idle-page %s %.1f %.1f %d\n", qPrintable(location), sample.cpuMs, sample.wallMs, sample.frames);
            std::fflush(stdout);
            showNext();
        });
    });
    showNext = [&] {
        if (next == locations.size()) {
            QCoreApplication::exit(0);
            return;
        }
        waitingFor = locations[next++];
        QMetaObject::invokeMethod(router, "go", Q_ARG(QString, waitingFor));
        poll.start();
    };
    poll.start();
    return entry(argc, argv);
}

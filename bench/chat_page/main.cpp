// For bench/startup.sh with ZARN_BENCH_PAGE=chat: runs the application library as zarn_app does (its
// whole-application entry, in this program's QGuiApplication) and, once the router shows its first
// page (home: both keys are stored), goes to the chat page as the user's first click would. Prints
// "chat-page-frame-epoch-us N" for the first frame drawn with the chat page built, so the script can
// read the memory of an idle chat page. The application's own ZARN_QUIT_AFTER_FIRST_FRAME hook ends
// the run.
#include "app_entry.h"
#include "../next_frame.h"

#include <QGuiApplication>
#include <QLibrary>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTimer>
#include <cstdio>

namespace {

QQuickWindow* rootWindow()
{
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (auto* quick = qobject_cast<QQuickWindow*>(window); quick && qmlEngine(quick))
            return quick;
    }
    return nullptr;
}

// Pages sit in the item tree; their QObject parents vary with what created them.
bool hasItem(QQuickItem* item, const QString& name)
{
    if (item->objectName() == name)
        return true;
    for (QQuickItem* child : item->childItems()) {
        if (hasItem(child, name))
            return true;
    }
    return false;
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

    // Polled: the root view and its router exist only once the application has started.
    QObject* router = nullptr;
    bool asked = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QQuickWindow* window = rootWindow();
        if (!window)
            return;
        if (!router) {
            QQmlEngine* engine = qmlEngine(window);
            const int type = qmlTypeId("Zarn.Ui", 1, 0, "RouterProvider");
            router = type >= 0 ? engine->singletonInstance<QObject*>(type) : nullptr;
            if (!router) {
                std::fprintf(stderr, "no router in the root view\n");
                QCoreApplication::exit(1);
                return;
            }
        }
        if (!asked) {
            const QString path = router->property("currentPath").toString();
            if (path == QLatin1String("/onboarding")) {
                std::fprintf(stderr, "the application shows onboarding: store both keys first\n");
                QCoreApplication::exit(1);
                return;
            }
            if (path != QLatin1String("/"))
                return;
            QMetaObject::invokeMethod(router, "go", Q_ARG(QString, QStringLiteral("/chat")));
            asked = true;
            return;
        }
        if (hasItem(window->contentItem(), QStringLiteral("chatScreen"))) {
            poll.stop();
            whenNextFrameDrawn(window, [](long long epochUs) {
                std::printf("chat-page-frame-epoch-us %lld\n", epochUs);
                std::fflush(stdout);
            });
            window->update();
        }
    });
    poll.start();
    return entry(argc, argv);
}

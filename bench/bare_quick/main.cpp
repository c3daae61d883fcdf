// The start-up baseline: a bare Qt Quick application with the controls of a typical first page
// (Material style, a tool bar, a 20-row list, a text field, buttons), built with the same Qt and
// build type as ZARN. It answers the same start-up hook as the application:
// ZARN_QUIT_AFTER_FIRST_FRAME=N prints the first frame's time and quits N ms after that frame.
#include "../next_frame.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/BareQuick/bare_quick/Main.qml")));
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

// The start-up failure window: it shows the reason as plain text, and both its Close button and the
// window's own close end the event loop with code 1.
#include "core/startup/startup_failure_window.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace zarn;

class TestStartupFailureWindow : public QObject {
    Q_OBJECT

    // Runs the event loop as start-up does; a window that does not end it is stopped with 99.
    static int runEventLoop()
    {
        // The timer lives on this stack frame, so it is gone once exec() returns and cannot end
        // the loop of a later row.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        guard.start(10000);
        return QCoreApplication::exec();
    }

private Q_SLOTS:
    void closing_data()
    {
        QTest::addColumn<bool>("throughButton");
        QTest::newRow("Close button") << true;
        QTest::newRow("window close") << false;
    }
    void closing()
    {
        QFETCH(bool, throughButton);
        // With this on, Qt itself quits with code 0 when the last window closes. A result of 1
        // therefore shows that the window's own exit code is the one that counts.
        QGuiApplication::setQuitOnLastWindowClosed(true);
        QQmlEngine engine;
        const QString text = QStringLiteral("ZARN could not start: <b>not bold</b>");
        auto* window = qobject_cast<QQuickWindow*>(showStartupFailureWindow(engine, text));
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Declared after the engine, so the window is destroyed before the engine that made it.
        const std::unique_ptr<QQuickWindow> owned(window);

        // Queued rather than called directly: an exit requested before exec() has begun has no
        // effect, so the closing has to happen inside the running loop.
        QTimer::singleShot(0, window, [window, throughButton] {
            if (!throughButton) {
                window->close();
                return;
            }
            auto* button = window->findChild<QQuickItem*>(QStringLiteral("closeButton"));
            QVERIFY(button);
            // mouseClick() takes window coordinates, so the button's own centre is mapped first. A
            // button of 80 by 30 gives the local point (40, 15).
            const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
            QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
        });
        QCOMPARE(runEventLoop(), 1);
    }

    void showsTheReasonAsPlainText()
    {
        QQmlEngine engine;
        const QString text = QStringLiteral("ZARN could not start: <b>not bold</b>");
        auto* window = qobject_cast<QQuickWindow*>(showStartupFailureWindow(engine, text));
        QVERIFY(window);
        const std::unique_ptr<QQuickWindow> owned(window);
        bool found = false;
        for (QQuickItem* item : window->findChildren<QQuickItem*>()) {
            if (item->property("text").toString() == text) {
                found = true;
                QCOMPARE(item->property("textFormat").toInt(), int(Qt::PlainText));
            }
        }
        // Without this the test would pass when no item shows the text at all.
        QVERIFY(found);
    }
};

QTEST_MAIN(TestStartupFailureWindow)
#include "test_startup_failure_window.moc"

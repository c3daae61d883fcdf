// The logo item: it draws the bundled picture fitted and centred in its size, and reading the picture
// loads none of Qt's image-format plugins (which Qt Quick's Image loads at its first file).
#include "ui/app_logo.h"

#include <QFile>
#include <QImage>
#include <QQuickWindow>
#include <QTest>

using namespace zarn;

namespace {

bool near(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
           && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

QStringList imageFormatPluginsLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("<maps unreadable>")};
    QStringList found;
    for (const QByteArray& line : maps.readAll().split('\n'))
        if (line.contains("/imageformats/"))
            found << QString::fromLocal8Bit(line.mid(line.lastIndexOf(' ') + 1));
    found.removeDuplicates();
    return found;
}

}  // namespace

class TestAppLogo : public QObject {
    Q_OBJECT

private slots:
    void drawsThePictureFittedAndCentred()
    {
        QVERIFY(!AppLogo::picture().isNull());
        QQuickWindow window;
        window.setColor(Qt::white);
        window.resize(120, 60);
        AppLogo logo(window.contentItem());
        QVERIFY(logo.isReady());
        // Wider than high: the square picture sits in the middle 48 px.
        logo.setSize(QSizeF(120, 48));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QImage shot;
        QTRY_VERIFY((shot = window.grabWindow(), !shot.isNull() && shot.pixel(36 + 10, 10) != qRgb(255, 255, 255)));
        const QImage expected = AppLogo::picture().scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // Points across the picture show what the picture shows there.
        for (const QPoint at : {QPoint(10, 10), QPoint(24, 24), QPoint(38, 38), QPoint(8, 40)})
            QVERIFY2(near(shot.pixel(at + QPoint(36, 0)), expected.pixel(at), 24),
                     qPrintable(QStringLiteral("the picture's point %1,%2 differs").arg(at.x()).arg(at.y())));
        // Left and right of it, the window shows through.
        QCOMPARE(shot.pixel(10, 24), qRgb(255, 255, 255));
        QCOMPARE(shot.pixel(110, 24), qRgb(255, 255, 255));

        // A new size draws the picture at that size.
        logo.setSize(QSizeF(24, 24));
        QTRY_VERIFY((shot = window.grabWindow(), shot.pixel(36 + 10, 10) == qRgb(255, 255, 255)));
        QVERIFY(near(shot.pixel(5, 5), AppLogo::picture().scaled(24, 24, Qt::KeepAspectRatio, Qt::SmoothTransformation).pixel(5, 5), 24));

        QCOMPARE(imageFormatPluginsLoaded(), QStringList());
    }
};

QTEST_MAIN(TestAppLogo)
#include "test_app_logo.moc"

// The desktop's light/dark preference read from a portal on a private session bus (the test runs
// under dbus-run-session): the first answer, a later change, other settings ignored, and light
// when no portal answers.
#include "platform/system_appearance.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QSignalSpy>
#include <QTest>

using namespace zarn;

// A stand-in for the desktop portal's Settings interface.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // Read answers with this value: 1 is expected to show as dark, 2 and 0 as light. change()
    // leaves it alone, so Read would still say 1 after a change to 2 has been announced.
    uint colorScheme = 1;

public Q_SLOTS:
    QDBusVariant Read(const QString& group, const QString& key)
    {
        // The uint sits in a variant inside the variant that Read returns, so a reader has to
        // unwrap twice to reach it.
        if (group == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme"))
            return QDBusVariant(QVariant::fromValue(QDBusVariant(colorScheme)));
        return QDBusVariant(QVariant::fromValue(QDBusVariant(QString())));
    }

public:
    void change(const QString& group, const QString& key, const QVariant& value)
    {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                         QStringLiteral("org.freedesktop.portal.Settings"),
                                                         QStringLiteral("SettingChanged"));
        signal << group << key << QVariant::fromValue(QDBusVariant(value));
        // Looks up the open connection by its name, so followsThePortal() must have connected
        // "portal" before change() is called.
        QDBusConnection(QStringLiteral("portal")).send(signal);
    }
};

class TestSystemAppearance : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // A skip raised in initTestCase() skips the test functions of the whole class, not just
        // this one.
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus: run under dbus-run-session");
    }

    void lightWhenNoPortalAnswers()
    {
        FreedesktopSystemAppearance appearance;
        // Leaves time for a late answer to arrive. Test slots run in declaration order, so
        // followsThePortal() has not yet claimed the portal's name.
        QTest::qWait(200);
        QVERIFY(!appearance.prefersDark());
    }

    void followsThePortal()
    {
        FakePortal portal;
        // The portal speaks from a connection of its own, as a separate process would.
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("portal"));
        QVERIFY(bus.isConnected());
        // The object goes up before the name is claimed, so whoever sees the service can already
        // call Read on it.
        QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                   QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));

        FreedesktopSystemAppearance appearance;
        QSignalSpy changed(&appearance, &SystemAppearance::prefersDarkChanged);
        QTRY_VERIFY_WITH_TIMEOUT(appearance.prefersDark(), 3000);

        // Right key in the wrong group, then right group with the wrong key. Both carry 2, which
        // would turn the preference light if either part of the match were skipped.
        portal.change(QStringLiteral("org.freedesktop.other"), QStringLiteral("color-scheme"), 2u);
        portal.change(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("accent-color"), 2u);
        QTest::qWait(200);
        QVERIFY(appearance.prefersDark());

        portal.change(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 2u);
        QTRY_VERIFY_WITH_TIMEOUT(!appearance.prefersDark(), 3000);
        portal.change(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 1u);
        QTRY_VERIFY_WITH_TIMEOUT(appearance.prefersDark(), 3000);
        // "No preference" is light.
        portal.change(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 0u);
        QTRY_VERIFY_WITH_TIMEOUT(!appearance.prefersDark(), 3000);
        // Dark from the first read, then light, dark and light for 2, 1 and 0. The two ignored
        // signals must add nothing, and the spy has to exist before the first answer comes in.
        QCOMPARE(changed.count(), 4);

        bus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
        bus.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
        QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
    }
};

QTEST_MAIN(TestSystemAppearance)
#include "test_system_appearance.moc"

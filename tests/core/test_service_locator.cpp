/*
 * Exercises the service registry through short-lived locators on the stack, plus the process-wide
 * one for the logger, and the hand-out of a QML object. Types derived from Recorded append their
 * name to a caller's list when destroyed, so a test reads ownership and destruction order from
 * that list once the locator's scope closes. Counter and g_entryBuilt count creations instead: the
 * lazy test resets the first before use, while the second has to be zero still when its test
 * starts.
 */
#include "core/logging/logger_service.h"
#include "core/qml/qml_instance.h"
#include "core/services/service_locator.h"

#include <QTest>

using namespace zarn;

namespace {
struct Counter {
    static inline int built = 0;
    Counter() { ++built; }
};
struct Missing {};
struct Recorded {
    // The list is held by reference, so it must outlive the object; the tests therefore declare it
    // before the locator or the instance.
    Recorded(QStringList& gone, QString name) : m_gone(gone), m_name(std::move(name)) {}
    ~Recorded() { m_gone.append(m_name); }
    QStringList& m_gone;
    QString m_name;
};
struct First : Recorded {
    explicit First(QStringList& gone) : Recorded(gone, QStringLiteral("First")) {}
};
struct Second : Recorded {
    explicit Second(QStringList& gone) : Recorded(gone, QStringLiteral("Second")) {}
};
struct Kept : Recorded {
    explicit Kept(QStringList& gone) : Recorded(gone, QStringLiteral("Kept")) {}
};
struct Holder : QObject {};
int g_entryBuilt = 0;
// The counter rises per call, not per construction, so a count of 1 after two reads shows that
// this function itself ran once.
Holder& holderEntry()
{
    static Holder holder;
    ++g_entryBuilt;
    return holder;
}
}  // namespace

class TestServiceLocator : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void processRegistryHoldsTheCoreServices()
    {
        // Present from the registry's creation, so that nothing used before start-up makes a second one.
        QVERIFY(serviceLocator().isRegistered<LoggerService>());
        LoggerService* first = &serviceLocator().get<LoggerService>();
        QCOMPARE(&serviceLocator().get<LoggerService>(), first);
        QVERIFY(serviceLocator().isBuilt<LoggerService>());
    }

    void ownedEntriesGoInReverseCreationOrderUnlessKept()
    {
        QStringList gone;
        {
            ServiceLocator locator;
            // Registration order is First, Second, Kept, but creation order is Second (made for
            // add), Kept, First. Reversed and without Kept, that gives First, Second; going by
            // registration would give Second, First, so the two orders cannot be confused.
            locator.registerLazy<First>([&gone] { return std::make_unique<First>(gone); });
            locator.add(std::make_unique<Second>(gone));
            locator.registerLazy<Kept>([&gone] { return std::make_unique<Kept>(gone); }, AtExit::Keep);
            (void)locator.get<Kept>();
            (void)locator.get<First>();
            QVERIFY(gone.isEmpty());
        }
        QCOMPARE(gone, (QStringList{QStringLiteral("First"), QStringLiteral("Second")}));
    }

    void borrowedEntryStaysWithItsOwner()
    {
        QStringList gone;
        First mine(gone);
        {
            ServiceLocator locator;
            locator.registerInstance(mine);
            QCOMPARE(&locator.get<First>(), &mine);
        }
        // Checked while mine is still alive: a name in the list here could come only from the
        // locator destroying an object it had borrowed.
        QVERIFY(gone.isEmpty());
    }

    // A QML singleton's object: a test's own when installed, else the composition root's entry, built
    // at the first read only.
    void qmlSingletonHandsOutTheInstalledObjectElseItsEntry()
    {
        QmlInstance<Holder>::installEntry(holderEntry);
        QCOMPARE(g_entryBuilt, 0);
        {
            // The end of this block destroys the fake, and the next read must then fall through to
            // the entry instead of returning the old pointer.
            Holder fake;
            QmlInstance<Holder>::install(&fake);
            QCOMPARE(QmlInstance<Holder>::handedOut(), &fake);
            QCOMPARE(g_entryBuilt, 0);
        }
        Holder* first = QmlInstance<Holder>::handedOut();
        QCOMPARE(g_entryBuilt, 1);
        QVERIFY(first);
        QCOMPARE(QmlInstance<Holder>::handedOut(), first);
        QCOMPARE(g_entryBuilt, 1);
    }

    void lazyEntryBuildsOnceOnFirstLookup()
    {
        ServiceLocator locator;
        // The count is static and carries over between tests, so it is cleared before the factory
        // is registered.
        Counter::built = 0;
        locator.registerLazy<Counter>([] { return std::make_unique<Counter>(); });
        QCOMPARE(Counter::built, 0);
        QVERIFY(!locator.isBuilt<Counter>());
        Counter* first = &locator.get<Counter>();
        Counter* second = &locator.get<Counter>();
        QCOMPARE(first, second);
        QCOMPARE(Counter::built, 1);
    }

    void unregisteredLookupFailsClearly()
    {
        ServiceLocator locator;
        try {
            locator.get<Missing>();
            QFAIL("no error");
        } catch (const ServiceNotRegistered& e) {
            QVERIFY(QString::fromUtf8(e.what()).contains(QLatin1String("Service not registered:")));
            QVERIFY(QString::fromUtf8(e.what()).contains(QLatin1String("Missing")));
        }
    }

    void registeringTwiceFails()
    {
        ServiceLocator locator;
        locator.registerLazy<Counter>([] { return std::make_unique<Counter>(); });
        QVERIFY_THROWS_EXCEPTION(std::logic_error,
                                 locator.registerLazy<Counter>([] { return std::make_unique<Counter>(); }));
    }
};

QTEST_GUILESS_MAIN(TestServiceLocator)
#include "test_service_locator.moc"

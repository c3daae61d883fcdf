#include "core/logging/logger_service.h"
#include "core/services/service_locator.h"

#include <QTest>

using namespace zarn;

namespace {
struct Counter {
    static inline int built = 0;
    Counter() { ++built; }
};
struct Missing {};
}  // namespace

class TestServiceLocator : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void instanceEntryReturnsTheAccessorsObject()
    {
        ServiceLocator locator;
        // Reached through its accessor before registration, then registered: the same object.
        LoggerService& early = LoggerService::instance();
        locator.registerInstance(LoggerService::instance());
        QCOMPARE(&locator.get<LoggerService>(), &early);
        QVERIFY(locator.isBuilt<LoggerService>());
    }

    void lazyEntryBuildsOnceOnFirstLookup()
    {
        ServiceLocator locator;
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

#include "core/state/async_value.h"
#include "core/state/state_notifier.h"

#include <QMetaProperty>
#include <QSignalSpy>
#include <QTest>

using namespace zarn;

struct CounterState {
    Q_GADGET
    Q_PROPERTY(int count MEMBER count)
    Q_PROPERTY(QString label MEMBER label)
public:
    int count = 0;
    QString label;
};

class CounterNotifier : public StateNotifier<CounterState> {
    Q_OBJECT
    Q_PROPERTY(CounterState state READ state NOTIFY stateChanged)
public:
    void increment()
    {
        CounterState next = state();
        ++next.count;
        setState(next);
    }
};

class TestStateNotifier : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void replacesWholeStateWithOneSignal()
    {
        CounterNotifier notifier;
        QSignalSpy changed(&notifier, &StateNotifierBase::stateChanged);
        const CounterState before = notifier.state();
        notifier.increment();
        notifier.increment();
        QCOMPARE(changed.size(), 2);
        QCOMPARE(notifier.state().count, 2);
        QCOMPARE(before.count, 0);  // an earlier copy never changes
    }

    void stateIsReadableThroughItsProperty()
    {
        CounterNotifier notifier;
        notifier.increment();
        const QMetaProperty property = notifier.metaObject()->property(notifier.metaObject()->indexOfProperty("state"));
        QVERIFY(property.hasNotifySignal());
        QCOMPARE(property.notifySignal().name(), QByteArray("stateChanged"));
        QCOMPARE(property.read(&notifier).value<CounterState>().count, 1);
    }

    void asyncValueKeepsDataWhileLoadingOrFailed()
    {
        auto value = AsyncValue<QStringList>::loading();
        QVERIFY(value.isLoading());
        QVERIFY(!value.hasValue());
        value = value.toData({QStringLiteral("a")});
        QVERIFY(!value.isLoading());
        value = value.toLoading();
        QVERIFY(value.isLoading());
        QCOMPARE(value.value()->first(), QStringLiteral("a"));
        value = value.toError(QStringLiteral("offline"));
        QVERIFY(value.hasError());
        QCOMPARE(value.errorMessage(), QStringLiteral("offline"));
        QCOMPARE(value.value()->first(), QStringLiteral("a"));
        value = value.toData({QStringLiteral("b")});
        QVERIFY(!value.hasError());
        QCOMPARE(value.value()->first(), QStringLiteral("b"));
    }
};

QTEST_GUILESS_MAIN(TestStateNotifier)
#include "test_state_notifier.moc"

/*
 * Checks a notifier that holds one state value and replaces it whole, and a value that can be
 * loading, present or failed. Both notifiers here carry the same small state: one exposes it as a
 * single property, the other field by field with separate signals. Changes go in through
 * setState(), and signal spies count what comes out. The last test needs no notifier and walks one
 * AsyncValue through its transitions.
 */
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
        // state() is copied, changed and handed back whole, so observers never see a half-changed
        // state.
        CounterState next = state();
        ++next.count;
        setState(next);
    }
};

// Two fields with a signal each, and one sharing the whole-state signal.
class PairNotifier : public StateNotifier<CounterState> {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(QString label READ label NOTIFY labelChanged)
    Q_PROPERTY(QString shout READ shout NOTIFY labelChanged)
    Q_PROPERTY(int whole READ count NOTIFY stateChanged)
public:
    int count() const { return state().count; }
    QString label() const { return state().label; }
    QString shout() const { return state().label.toUpper(); }
    // Nothing in this class emits countChanged or labelChanged. Replacing the state has to be
    // enough for the base to signal the properties whose values differ.
    void set(int count, const QString& label) { setState({count, label}); }

Q_SIGNALS:
    void countChanged();
    void labelChanged();
};

class TestStateNotifier : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void replacesWholeStateWithOneSignal()
    {
        CounterNotifier notifier;
        QSignalSpy changed(&notifier, &StateNotifierBase::stateChanged);
        // A copy by value, taken before the changes, to show that later replacements do not reach
        // it.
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
        // Goes through the meta-object, as a QML binding does, so it also proves that a NOTIFY
        // signal declared in the base class is found.
        const QMetaProperty property = notifier.metaObject()->property(notifier.metaObject()->indexOfProperty("state"));
        QVERIFY(property.hasNotifySignal());
        QCOMPARE(property.notifySignal().name(), QByteArray("stateChanged"));
        QCOMPARE(property.read(&notifier).value<CounterState>().count, 1);
    }

    void signalsOnlyTheFieldsThatChanged_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("countSignals");
        QTest::addColumn<int>("labelSignals");
        QTest::newRow("nothing changed") << 1 << "a" << 0 << 0;
        QTest::newRow("count") << 2 << "a" << 1 << 0;
        QTest::newRow("label (one signal for its two properties)") << 1 << "b" << 0 << 1;
        QTest::newRow("both") << 2 << "b" << 1 << 1;
    }

    void signalsOnlyTheFieldsThatChanged()
    {
        QFETCH(int, count);
        QFETCH(QString, label);
        PairNotifier notifier;
        // Moves the state from its defaults to the rows' starting point before the spies exist, so
        // these signals are not counted.
        notifier.set(1, QStringLiteral("a"));
        QSignalSpy counts(&notifier, &PairNotifier::countChanged);
        QSignalSpy labels(&notifier, &PairNotifier::labelChanged);
        QSignalSpy wholes(&notifier, &StateNotifierBase::stateChanged);
        notifier.set(count, label);
        // QTEST compares with the data column of that name. For the row "both", going from (1,
        // "a") to (2, "b") gives one signal for each field, although label and shout both change.
        QTEST(int(counts.size()), "countSignals");
        QTEST(int(labels.size()), "labelSignals");
        QCOMPARE(wholes.size(), 1);  // C++ observers hear every replacement
        QCOMPARE(notifier.shout(), label.toUpper());
    }

    void asyncValueKeepsDataWhileLoadingOrFailed()
    {
        auto value = AsyncValue<QStringList>::loading();
        QVERIFY(value.isLoading());
        QVERIFY(!value.hasValue());
        value = value.toData({QStringLiteral("a")});
        QVERIFY(!value.isLoading());
        // Loading again after data is a refresh: the old list stays readable, and it also outlives
        // the error that follows. Only new data replaces it and clears the error.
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

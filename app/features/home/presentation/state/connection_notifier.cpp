/*
 * Keeps the network state behind the bandwidth tile. The connection kind is looked up during
 * construction, and a speed test later moves the state to testing and back after a wait. Both
 * paths replace the whole record through setState(), which is where the change signals are raised.
 */
#include "connection_notifier.h"

#include "core/state/property_changes.h"
#include "core/utils/fire_and_forget.h"
#include "dashboard_logic.h"

#include <QCoroTimer>
#include <QNetworkInterface>
#include <QPointer>

namespace zarn {

ConnectionNotifier::ConnectionNotifier(Connectivity connectivity, std::chrono::milliseconds testDuration, QObject* parent)
    : QObject(parent), m_connectivity(std::move(connectivity)), m_testDuration(testDuration)
{
    // The lookup has no suspension point and QCoro tasks start at once, so unless the query
    // throws, the type is set before the constructor returns.
    fireAndForget(checkConnectionType());
}

QCoro::Task<> ConnectionNotifier::checkConnectionType()
{
    const QList<ConnectionKind> kinds = m_connectivity();
    setState(m_state.copyWith({}, {}, {}, connectionTypeText(kinds)));
    co_return;
}

void ConnectionNotifier::startSpeedTest() { fireAndForget(runSpeedTest()); }

QCoro::Task<> ConnectionNotifier::runSpeedTest()
{
    // Checked and set in one step on this thread: a second press during a test does nothing.
    if (m_state.isTesting)
        co_return;
    setState(m_state.copyWith({}, {}, true));
    // The holder may be destroyed during the sleep, so the guard is taken before it and tested
    // before m_state is touched again.
    QPointer<ConnectionNotifier> self(this);
    co_await QCoro::sleepFor(m_testDuration);
    if (!self)
        co_return;
    setState(m_state.copyWith(0.0, 0.0, false, m_state.connectionType + QLatin1String(kUnsupportedNote)));
}

void ConnectionNotifier::setState(ConnectionStatsEntity next)
{
    // Must be made while the old state is still in place; emitChanged() runs once the new one is
    // stored.
    const PropertyChanges changes(*this, "stateChanged()");
    m_state = std::move(next);
    changes.emitChanged(*this);
    Q_EMIT stateChanged();
}

QString ConnectionNotifier::bandwidthText() const
{
    // A test that measured nothing: its zeros are no measurement, the note says what happened.
    if (!m_state.isTesting && m_state.connectionType.endsWith(QLatin1String(kUnsupportedNote)))
        return m_state.connectionType.trimmed();
    return bandwidthValueText(m_state);
}

QList<ConnectionKind> ConnectionNotifier::thisMachineConnectivity()
{
    QList<ConnectionKind> kinds;
    // Adds one entry per interface, so a kind can repeat; connectionTypeText() only asks whether a
    // kind is present.
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        const auto flags = interface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning)
            || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        switch (interface.type()) {
        case QNetworkInterface::Ethernet:
            kinds.push_back(ConnectionKind::Ethernet);
            break;
        case QNetworkInterface::Wifi:
            kinds.push_back(ConnectionKind::Wifi);
            break;
        case QNetworkInterface::Phonet:
        case QNetworkInterface::Ppp:
            kinds.push_back(ConnectionKind::Mobile);
            break;
        case QNetworkInterface::Virtual:
            kinds.push_back(ConnectionKind::Vpn);
            break;
        default:
            kinds.push_back(ConnectionKind::Other);
            break;
        }
    }
    // Reached only when no interface passed the filter. A lone VPN gives a list holding Vpn, which
    // reads "Unknown", not "No Connection".
    if (kinds.isEmpty())
        kinds.push_back(ConnectionKind::None);
    return kinds;
}

ConnectionNotifier& connectionProvider()
{
    // Never deleted, so the reference stays valid until the process ends.
    static auto* entry = new ConnectionNotifier(&ConnectionNotifier::thisMachineConnectivity);
    return *entry;
}

}  // namespace zarn

#pragma once

#include "features/home/domain/entities/machine_facts.h"

#include <QCoroTask>
#include <QObject>
#include <chrono>
#include <functional>

namespace zarn {

// The network state of the bandwidth tile ("connectionProvider"): the kind of connection, looked up
// once when the holder is made, and a bandwidth test that this platform cannot perform: it runs for
// a moment and reports zero speeds, noting that the test is unsupported.
class ConnectionNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(double downloadSpeedMbps READ downloadSpeedMbps NOTIFY downloadSpeedMbpsChanged)
    Q_PROPERTY(double uploadSpeedMbps READ uploadSpeedMbps NOTIFY uploadSpeedMbpsChanged)
    Q_PROPERTY(bool isTesting READ isTesting NOTIFY isTestingChanged)
    Q_PROPERTY(QString connectionType READ connectionType NOTIFY connectionTypeChanged)
    // The tile's value: "Testing..." or the two rates.
    Q_PROPERTY(QString bandwidthText READ bandwidthText NOTIFY bandwidthTextChanged)
public:
    using Connectivity = std::function<QList<ConnectionKind>()>;
    static constexpr std::chrono::milliseconds kTestDuration{1000};
    static constexpr const char* kUnsupportedNote = " (Speed Test Unsupported)";

    // A connectivity query that throws goes to the error capture and leaves the type "Unknown".
    explicit ConnectionNotifier(Connectivity connectivity, std::chrono::milliseconds testDuration = kTestDuration,
                                QObject* parent = nullptr);

    // Runs the test; ignored while one runs.
    Q_INVOKABLE void startSpeedTest();
    QCoro::Task<> runSpeedTest();

    const ConnectionStatsEntity& state() const { return m_state; }
    double downloadSpeedMbps() const { return m_state.downloadSpeedMbps; }
    double uploadSpeedMbps() const { return m_state.uploadSpeedMbps; }
    bool isTesting() const { return m_state.isTesting; }
    QString connectionType() const { return m_state.connectionType; }
    QString bandwidthText() const;

    // The active interfaces of this machine.
    static QList<ConnectionKind> thisMachineConnectivity();

Q_SIGNALS:
    void stateChanged();
    void downloadSpeedMbpsChanged();
    void uploadSpeedMbpsChanged();
    void isTestingChanged();
    void connectionTypeChanged();
    void bandwidthTextChanged();

private:
    QCoro::Task<> checkConnectionType();
    void setState(ConnectionStatsEntity next);

    Connectivity m_connectivity;
    std::chrono::milliseconds m_testDuration;
    ConnectionStatsEntity m_state;
};

ConnectionNotifier& connectionProvider();

}  // namespace zarn

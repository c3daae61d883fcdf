#pragma once

#include "core/state/async_value.h"
#include "features/home/data/datasources/system_data_source.h"
#include "features/home/domain/repositories/system_repository.h"

#include <QObject>
#include <QtQmlIntegration>
#include <memory>

namespace zarn {

// The facts gathered once ("systemInfoProvider"): gathered on the first load() and kept for the life
// of the holder. The dashboard's header line shows them.
class SystemInfoNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(zarn::SystemInfoNotifier::View view READ view NOTIFY stateChanged)
    // "host • os version" once the facts are there; empty otherwise.
    Q_PROPERTY(QString hostLine READ hostLineText NOTIFY stateChanged)
public:
    enum View { Loading, Data, Error };
    Q_ENUM(View)

    explicit SystemInfoNotifier(std::shared_ptr<SystemRepository> repository, QObject* parent = nullptr);

    // Starts the one gathering when nothing has asked yet.
    Q_INVOKABLE void load();

    const AsyncValue<SystemInfoEntity>& state() const { return m_state; }
    View view() const;
    QString hostLineText() const;

Q_SIGNALS:
    void stateChanged();

private:
    QCoro::Task<> gather();

    std::shared_ptr<SystemRepository> m_repository;
    AsyncValue<SystemInfoEntity> m_state = AsyncValue<SystemInfoEntity>::loading();
    bool m_started = false;
};

// The refreshing facts ("systemResourcesProvider") for the health tiles: the repository's stream runs
// while at least one watch holds it, and the latest facts stay when it stops, so a dashboard shown
// again starts from them while the next gathering runs.
class SystemResourcesNotifier : public QObject {
    Q_OBJECT
    // Loading until the first facts, then Data, or Error after a failed gathering.
    Q_PROPERTY(zarn::SystemResourcesNotifier::View view READ view NOTIFY viewChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(QString processor READ processor NOTIFY processorChanged)
    // "used / total GB"
    Q_PROPERTY(QString memoryText READ memoryText NOTIFY memoryTextChanged)
    // The memory gauge's fill, 0 to 1.
    Q_PROPERTY(double memoryFraction READ memoryFraction NOTIFY memoryFractionChanged)
public:
    enum View { Loading, Data, Error };
    Q_ENUM(View)

    explicit SystemResourcesNotifier(std::shared_ptr<SystemRepository> repository, QObject* parent = nullptr);
    ~SystemResourcesNotifier() override;

    // A listener comes or goes; the stream runs from the first acquire to the last release.
    void acquire();
    void release();
    int listeners() const { return m_listeners; }
    bool isStreaming() const { return m_stream != nullptr; }

    const AsyncValue<SystemInfoEntity>& state() const { return m_state; }
    View view() const;
    QString errorMessage() const { return m_state.errorMessage(); }
    QString processor() const;
    QString memoryText() const;
    double memoryFraction() const;

Q_SIGNALS:
    void stateChanged();
    void viewChanged();
    void errorMessageChanged();
    void processorChanged();
    void memoryTextChanged();
    void memoryFractionChanged();

private:
    void setState(AsyncValue<SystemInfoEntity> next);

    std::shared_ptr<SystemRepository> m_repository;
    std::unique_ptr<SystemResourcesStream> m_stream;
    AsyncValue<SystemInfoEntity> m_state = AsyncValue<SystemInfoEntity>::loading();
    int m_listeners = 0;
};

// Holds the refreshing facts for as long as it lives: a dashboard places one, so the gatherings stop
// when no dashboard is shown.
class SystemResourcesWatch : public QObject {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit SystemResourcesWatch(QObject* parent = nullptr);
    ~SystemResourcesWatch() override;

private:
    QPointer<SystemResourcesNotifier> m_notifier;
};

// The process-wide entries over this machine.
SystemInfoNotifier& systemInfoProvider();
SystemResourcesNotifier& systemResourcesProvider();

}  // namespace zarn

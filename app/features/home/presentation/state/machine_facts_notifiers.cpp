/*
 * Holds the machine facts in two ways: one holder gathers them a single time on request, the other
 * follows a stream that runs while it has listeners. Each keeps its own AsyncValue, from which the
 * view and the texts are derived on every read. A watch object ties a listener's acquire and
 * release to its own lifetime. Both process-wide holders draw on the same repository.
 */
#include "machine_facts_notifiers.h"

#include "core/qml/qml_instance.h"
#include "core/state/property_changes.h"
#include "core/utils/fire_and_forget.h"
#include "dashboard_logic.h"
#include "features/home/data/repositories/system_repository_impl.h"

#include <QPointer>

namespace zarn {

namespace {

// Both holders show the same three views.
template <typename Holder>
typename Holder::View viewOf(const AsyncValue<SystemInfoEntity>& state)
{
    // An error takes precedence: a state that has both an error and a value shows Error.
    if (state.hasError())
        return Holder::Error;
    return state.hasValue() ? Holder::Data : Holder::Loading;
}

}  // namespace

SystemInfoNotifier::SystemInfoNotifier(std::shared_ptr<SystemRepository> repository, QObject* parent)
    : QObject(parent), m_repository(std::move(repository))
{
}

void SystemInfoNotifier::load()
{
    // m_started is never cleared, so a failed gathering is not repeated by a later load().
    if (m_started)
        return;
    m_started = true;
    fireAndForget(gather());
}

QCoro::Task<> SystemInfoNotifier::gather()
{
    QPointer<SystemInfoNotifier> self(this);
    // The local copy keeps the repository alive across the await even if this holder is destroyed
    // meanwhile.
    std::shared_ptr<SystemRepository> repository = m_repository;
    const Result<SystemInfoEntity> result = co_await repository->getSystemInfo();
    // From here on members are used, so a destroyed holder has to end the coroutine first.
    if (!self)
        co_return;
    m_state = result.isSuccess() ? AsyncValue<SystemInfoEntity>::data(result.value())
                                 : AsyncValue<SystemInfoEntity>::error(result.failure().message());
    Q_EMIT stateChanged();
}

SystemInfoNotifier::View SystemInfoNotifier::view() const { return viewOf<SystemInfoNotifier>(m_state); }

QString SystemInfoNotifier::hostLineText() const
{
    return m_state.hasValue() && !m_state.hasError() ? hostLine(*m_state.value()) : QString();
}

SystemResourcesNotifier::SystemResourcesNotifier(std::shared_ptr<SystemRepository> repository, QObject* parent)
    : QObject(parent), m_repository(std::move(repository))
{
}

SystemResourcesNotifier::~SystemResourcesNotifier() = default;

void SystemResourcesNotifier::acquire()
{
    // Tests the count before raising it: only the step from 0 to 1 opens a stream, and a second
    // listener shares it.
    if (m_listeners++ > 0)
        return;
    m_stream = m_repository->streamSystemResources();
    connect(m_stream.get(), &SystemResourcesStream::factsGathered, this,
            [this](const SystemInfoModel& facts) { setState(AsyncValue<SystemInfoEntity>::data(facts)); });
    connect(m_stream.get(), &SystemResourcesStream::failed, this,
            [this](const QString& message) { setState(m_state.toError(message)); });
    // Started after both connections are made, so no signal raised by the start is missed.
    m_stream->start();
}

void SystemResourcesNotifier::release()
{
    // A release without a matching acquire is ignored and the count never goes below 0. From 2
    // listeners it drops to 1 and the stream keeps running.
    if (m_listeners == 0 || --m_listeners > 0)
        return;
    // Cancels the stream: its timer stops and a gathering still running is dropped.
    m_stream.reset();
}

void SystemResourcesNotifier::setState(AsyncValue<SystemInfoEntity> next)
{
    // Constructed before the assignment and asked after it, so that it spans the change of state.
    const PropertyChanges changes(*this, "stateChanged()");
    m_state = std::move(next);
    changes.emitChanged(*this);
    Q_EMIT stateChanged();
}

SystemResourcesNotifier::View SystemResourcesNotifier::view() const { return viewOf<SystemResourcesNotifier>(m_state); }

QString SystemResourcesNotifier::processor() const
{
    // Asks only for a value, not for the absence of an error, so a failed refresh does not blank
    // the text as long as the state still has facts. The memory readings follow the same rule.
    return m_state.hasValue() ? m_state.value()->processor : QString();
}

QString SystemResourcesNotifier::memoryText() const
{
    return m_state.hasValue() ? memoryValueText(m_state.value()->totalMemoryMb, m_state.value()->freeMemoryMb) : QString();
}

double SystemResourcesNotifier::memoryFraction() const
{
    return m_state.hasValue() ? memoryUsedFraction(m_state.value()->totalMemoryMb, m_state.value()->freeMemoryMb) : 0.0;
}

SystemResourcesWatch::SystemResourcesWatch(QObject* parent) : QObject(parent)
{
    m_notifier = QmlInstance<SystemResourcesNotifier>::handedOut();
    m_notifier->acquire();
}

SystemResourcesWatch::~SystemResourcesWatch()
{
    // The QPointer turns null if the notifier is destroyed before the watch, and then there is no
    // count left to lower.
    if (m_notifier)
        m_notifier->release();
}

SystemInfoNotifier& systemInfoProvider()
{
    static auto* entry = new SystemInfoNotifier(systemRepositoryProvider());
    return *entry;
}

SystemResourcesNotifier& systemResourcesProvider()
{
    // Never deleted; the stream still stops with the last release, independently of this lifetime.
    static auto* entry = new SystemResourcesNotifier(systemRepositoryProvider());
    return *entry;
}

}  // namespace zarn

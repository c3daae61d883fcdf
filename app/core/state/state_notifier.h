#pragma once

#include "property_changes.h"

#include <QObject>

namespace zarn {

// The change signal of every state holder. A template cannot carry signals, so the holders derive
// from StateNotifier<S>, which derives from this.
class StateNotifierBase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void stateChanged();
};

// One immutable state value, replaced whole through one setter. `stateChanged` tells C++ observers of
// every replacement; a property with a change signal of its own is signalled only when its value
// changed, so a holder with several properties wakes only the bindings that read what changed.
template <typename S>
class StateNotifier : public StateNotifierBase {
public:
    explicit StateNotifier(S initial = S{}, QObject* parent = nullptr)
        : StateNotifierBase(parent), m_state(std::move(initial))
    {
    }

    const S& state() const { return m_state; }

protected:
    void setState(S next)
    {
        const PropertyChanges changes(*this, "stateChanged()");
        m_state = std::move(next);
        changes.emitChanged(*this);
        Q_EMIT stateChanged();
    }

private:
    S m_state;
};

}  // namespace zarn

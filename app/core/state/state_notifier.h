#pragma once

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

// One immutable state value, replaced whole through one setter that emits one change signal.
// A holder declares Q_PROPERTY(S state READ state NOTIFY stateChanged) for QML.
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
        m_state = std::move(next);
        Q_EMIT stateChanged();
    }

private:
    S m_state;
};

}  // namespace zarn

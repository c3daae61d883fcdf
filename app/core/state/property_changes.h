#pragma once

#include <QList>
#include <QVariant>

class QObject;

namespace zarn {

// Emits the change signal of each property whose value a change altered, and no other: a holder takes
// a snapshot before it replaces its state and hands it the object after. Each signal is emitted once,
// however many of its properties changed. `skipSignal` names a signal left to the caller (the holder's
// own whole-state signal, which C++ observers use), or is empty.
class PropertyChanges {
public:
    explicit PropertyChanges(const QObject& object, const char* skipSignal = nullptr);

    void emitChanged(QObject& object) const;

private:
    struct Watched {
        int property;
        int signal;
        QVariant before;
    };
    QList<Watched> m_watched;
};

}  // namespace zarn

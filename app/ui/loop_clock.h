#pragma once

#include <QElapsedTimer>
#include <QMetaObject>
#include <QQuickItem>

class QTimer;

namespace zarn {

// The time of a looping animation drawn a few times a second instead of at every frame: `phase`
// goes from 0 to 1 over `period` ms, stepped `rate` times a second. Each step costs a whole frame of
// the window (with a software rasteriser, a frame of a large window is several milliseconds of
// processor), so a slow decorative loop stepped at a low rate costs a fraction of a smooth one.
// Clocks of the same rate step together, from one timer: two spinners on a page cost the frames of
// one. It steps only while it is shown: the item (a sizeless item placed beside what it animates) and its
// parents visible, in a window that is neither hidden nor minimised; otherwise it stands still.
class LoopClock : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int period READ period WRITE setPeriod NOTIFY periodChanged)
    Q_PROPERTY(int rate READ rate WRITE setRate NOTIFY rateChanged)
    // False stops it wherever it is shown.
    Q_PROPERTY(bool active READ isActive WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(bool running READ isRunning NOTIFY runningChanged)
    Q_PROPERTY(qreal phase READ phase NOTIFY phaseChanged)

public:
    explicit LoopClock(QQuickItem* parent = nullptr);
    ~LoopClock() override;

    int period() const { return m_period; }
    void setPeriod(int ms);
    int rate() const { return m_rate; }
    void setRate(int stepsPerSecond);
    bool isActive() const { return m_active; }
    void setActive(bool active);
    bool isRunning() const { return m_running; }
    qreal phase() const { return m_phase; }

Q_SIGNALS:
    void periodChanged();
    void rateChanged();
    void activeChanged();
    void runningChanged();
    void phaseChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void follow();
    void step();
    void attach();
    void detach();

    int m_period = 1000;
    int m_rate = 8;
    bool m_active = true;
    qreal m_phase = 0;
    // Time run before the last stop, and since the last start: the loop resumes where it stood.
    qint64 m_before = 0;
    QElapsedTimer m_since;
    bool m_running = false;
    // The shared timer of this rate, while running.
    QTimer* m_ticker = nullptr;
    QMetaObject::Connection m_windowVisibility;
};

}  // namespace zarn

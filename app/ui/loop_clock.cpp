/*
 * Turns running time into a repeating phase, stepped by timers that clocks share. Changes of
 * activity, visibility or window all lead to follow(), which compares whether the clock should run
 * with whether it does. Starting restarts the stopwatch and attaches to a timer; stopping adds the
 * stretch to m_before and detaches.
 */
#include "loop_clock.h"

#include <QHash>
#include <QQuickWindow>
#include <QTimer>

namespace zarn {

namespace {

// One timer per rate, shared by the clocks that run at it, alive while one of them runs.
struct Ticker {
    QTimer* timer = nullptr;
    int users = 0;
};

QHash<int, Ticker>& tickers()
{
    static QHash<int, Ticker> byInterval;
    return byInterval;
}

}  // namespace

LoopClock::LoopClock(QQuickItem* parent) : QQuickItem(parent) {}

LoopClock::~LoopClock() { detach(); }

void LoopClock::setPeriod(int ms)
{
    if (ms <= 0 || ms == m_period)
        return;
    m_period = ms;
    Q_EMIT periodChanged();
}

void LoopClock::setRate(int stepsPerSecond)
{
    if (stepsPerSecond <= 0 || stepsPerSecond == m_rate)
        return;
    m_rate = stepsPerSecond;
    // The rate selects the shared timer, so a running clock has to move to another one.
    if (m_running) {
        detach();
        attach();
    }
    Q_EMIT rateChanged();
}

void LoopClock::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    Q_EMIT activeChanged();
    follow();
}

void LoopClock::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange) {
        // Drops the link to the previous window, whose visibility would otherwise still call
        // follow().
        disconnect(m_windowVisibility);
        if (value.window)
            m_windowVisibility = connect(value.window, &QWindow::visibilityChanged, this, &LoopClock::follow);
        follow();
    } else if (change == ItemVisibleHasChanged) {
        follow();
    }
}

void LoopClock::follow()
{
    const QQuickWindow* shownIn = window();
    const bool shown = m_active && isVisible() && shownIn && shownIn->visibility() != QWindow::Hidden
                       && shownIn->visibility() != QWindow::Minimized;
    if (shown == m_running)
        return;
    m_running = shown;
    if (shown) {
        m_since.start();
        attach();
    } else {
        m_before += m_since.elapsed();
        detach();
    }
    Q_EMIT runningChanged();
}

void LoopClock::attach()
{
    // Whole milliseconds are the key: rate 8 gives 125, and rates 300 and 333 both give 3 and
    // share a timer.
    Ticker& ticker = tickers()[1000 / m_rate];
    if (!ticker.timer) {
        ticker.timer = new QTimer;
        ticker.timer->setTimerType(Qt::PreciseTimer);
        ticker.timer->setInterval(1000 / m_rate);
        ticker.timer->start();
    }
    ++ticker.users;
    m_ticker = ticker.timer;
    connect(m_ticker, &QTimer::timeout, this, &LoopClock::step);
}

void LoopClock::detach()
{
    if (!m_ticker)
        return;
    disconnect(m_ticker, &QTimer::timeout, this, &LoopClock::step);
    // Read from the timer, not from m_rate, which setRate has already changed by now.
    const int interval = m_ticker->interval();
    m_ticker = nullptr;
    auto found = tickers().find(interval);
    if (found != tickers().end() && --found->users == 0) {
        delete found->timer;
        tickers().erase(found);
    }
}

void LoopClock::step()
{
    // From the clock, not from counting steps: a late step lands where the loop should be by now.
    const qint64 elapsed = m_before + m_since.elapsed();
    // With a period of 1000, 2300 ms gives 300 / 1000 = 0.3; the remainder keeps the phase below
    // 1.
    m_phase = qreal(elapsed % m_period) / m_period;
    Q_EMIT phaseChanged();
}

}  // namespace zarn

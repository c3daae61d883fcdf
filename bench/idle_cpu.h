#pragma once

// How the idle benchmark measures a window at rest: the processor time of the whole process (every
// thread: the interface thread, the render thread, the rasteriser's threads) and the frames the window
// drew over a stretch of wall time in which nobody touches it.
#include <QObject>
#include <QQuickWindow>
#include <QElapsedTimer>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <sys/resource.h>

// User plus system processor time of the process so far, in milliseconds.
inline double processCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

struct IdleSample {
    double cpuMs = 0;   // processor time spent over the stretch
    double wallMs = 0;  // the stretch's length
    int frames = 0;     // frames the window drew meanwhile
    double percentOfCore() const { return wallMs > 0 ? 100.0 * cpuMs / wallMs : 0; }
};

// Waits settleMs (loads, entrance transitions, first requests), then measures measureMs of idle time
// and calls done on the interface thread. Nothing of the caller may run meanwhile.
inline void measureIdle(QQuickWindow* window, int settleMs, int measureMs, std::function<void(IdleSample)> done)
{
    auto frames = std::make_shared<std::atomic<int>>(0);
    QTimer::singleShot(settleMs, window, [window, measureMs, frames, done] {
        // Counted on the thread that draws (the render thread under the threaded render loop).
        auto connection = std::make_shared<QMetaObject::Connection>(QObject::connect(
            window, &QQuickWindow::frameSwapped, window, [frames] { frames->fetch_add(1); }, Qt::DirectConnection));
        const double cpuStart = processCpuMs();
        QElapsedTimer wall;
        wall.start();
        QTimer::singleShot(measureMs, window, [frames, connection, cpuStart, wall, done] {
            IdleSample sample;
            sample.cpuMs = processCpuMs() - cpuStart;
            sample.wallMs = double(wall.nsecsElapsed()) / 1e6;
            sample.frames = frames->load();
            QObject::disconnect(*connection);
            done(sample);
        });
    });
}

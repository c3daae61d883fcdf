#pragma once

// How the start-up benchmark's programs time a page, as the application times its first one: the
// frame drawn from the next scene synchronised with the window's content.
#include <QQuickWindow>
#include <chrono>
#include <functional>

// Calls drawn with that frame's wall-clock time (microseconds since the epoch), on the thread that
// drew it (the render thread under the threaded render loop).
inline void whenNextFrameDrawn(QQuickWindow* window, std::function<void(long long epochUs)> drawn)
{
    const auto once = static_cast<Qt::ConnectionType>(Qt::DirectConnection | Qt::SingleShotConnection);
    QObject::connect(window, &QQuickWindow::afterSynchronizing, window, [window, drawn, once] {
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [drawn] {
            const auto now = std::chrono::system_clock::now().time_since_epoch();
            drawn(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
        }, once);
    }, once);
}

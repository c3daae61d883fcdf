#pragma once

#include <QPointer>
#include <QQmlEngine>

namespace zarn {

// The one object of type T that a QML singleton hands out. The composition root (or a test's set-up,
// with a fake) installs it before an engine first reads the singleton; the engine never owns it.
template <typename T>
class QmlInstance {
public:
    static void install(T* object) { slot() = object; }
    static T* installed() { return slot().data(); }

    // The singleton's create function. Null (and a warning from the engine) when nothing is installed.
    static T* create(QQmlEngine*, QJSEngine*)
    {
        T* object = slot().data();
        if (object)
            QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
        return object;
    }

private:
    static QPointer<T>& slot()
    {
        static QPointer<T> object;
        return object;
    }
};

}  // namespace zarn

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
    // Or the named state entry that the first read builds, when nothing is installed then: what a start
    // does not show is not made.
    static void installEntry(T& (*entry)()) { entrySlot() = entry; }

    // What the singleton hands out: the installed object, else its entry's, built now. Also read by a C++
    // type that QML creates in place of the singleton's users (a page's logic).
    static T* handedOut()
    {
        if (!slot() && entrySlot())
            slot() = &entrySlot()();
        return slot().data();
    }

    // The singleton's create function. Null (and a warning from the engine) when nothing is installed.
    static T* create(QQmlEngine*, QJSEngine*)
    {
        T* object = handedOut();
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
    static auto& entrySlot()
    {
        static T& (*entry)() = nullptr;
        return entry;
    }
};

}  // namespace zarn

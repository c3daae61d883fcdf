#include "property_changes.h"

#include <QMetaMethod>
#include <QMetaProperty>
#include <QObject>
#include <QSet>
#include <algorithm>

namespace zarn {

PropertyChanges::PropertyChanges(const QObject& object, const char* skipSignal)
{
    const QMetaObject* meta = object.metaObject();
    const int skipped = skipSignal ? meta->indexOfSignal(skipSignal) : -1;
    // Properties of QObject itself ("objectName") are not the holder's.
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        // A change signal with arguments is the holder's to emit.
        if (!property.hasNotifySignal() || property.notifySignalIndex() == skipped
            || property.notifySignal().parameterCount() != 0)
            continue;
        m_watched.append({i, property.notifySignalIndex(), property.read(&object)});
    }
}

void PropertyChanges::emitChanged(QObject& object) const
{
    const QMetaObject* meta = object.metaObject();
    QSet<int> due;
    for (const Watched& watched : m_watched) {
        if (!due.contains(watched.signal) && meta->property(watched.property).read(&object) != watched.before)
            due.insert(watched.signal);
    }
    // In the order the signals are declared, so that observers see a stable order.
    QList<int> ordered(due.begin(), due.end());
    std::sort(ordered.begin(), ordered.end());
    for (const int signal : ordered)
        meta->method(signal).invoke(&object, Qt::DirectConnection);
}

}  // namespace zarn

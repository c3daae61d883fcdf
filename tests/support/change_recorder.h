#pragma once

#include <QMetaProperty>
#include <QObject>
#include <QSignalSpy>
#include <QStringList>
#include <memory>
#include <vector>

namespace zarn::test {

// Records which property change signals an object emits, leaving out `skipped` (a holder's
// whole-state signal, which fires on every change).
class ChangeRecorder {
public:
    explicit ChangeRecorder(QObject* object, const QByteArray& skipped = QByteArrayLiteral("stateChanged"))
    {
        const QMetaObject* meta = object->metaObject();
        for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            if (property.hasNotifySignal() && property.notifySignal().name() != skipped
                && !m_signals.contains(property.notifySignal().methodSignature())) {
                m_signals << property.notifySignal().methodSignature();
                m_spies.emplace_back(std::make_unique<QSignalSpy>(object, property.notifySignal()));
            }
        }
    }

    // The signals emitted since the last call (each once, in declaration order), as "nameChanged()".
    QStringList take()
    {
        QStringList names;
        for (std::size_t i = 0; i < m_spies.size(); ++i) {
            if (!m_spies[i]->isEmpty())
                names << QString::fromLatin1(m_signals[int(i)]);
            m_spies[i]->clear();
        }
        return names;
    }

private:
    QList<QByteArray> m_signals;
    std::vector<std::unique_ptr<QSignalSpy>> m_spies;
};

}  // namespace zarn::test

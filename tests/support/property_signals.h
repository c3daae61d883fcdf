#pragma once

#include <QMetaMethod>
#include <QMetaProperty>
#include <QObject>
#include <QSignalSpy>
#include <QStringList>
#include <algorithm>
#include <memory>
#include <vector>

namespace zarn::test {

// Listens to the change signal of every property an object declares from `firstProperty` on (by
// default its own, not QObject's), each signal once however many properties share it, leaving out
// the signal named `skipped` (a holder's whole-state signal, which comes with every change).
class PropertySignals {
public:
    explicit PropertySignals(QObject& object, const char* skipped = nullptr,
                             int firstProperty = QObject::staticMetaObject.propertyCount())
    {
        const QMetaObject* meta = object.metaObject();
        for (int i = firstProperty; i < meta->propertyCount(); ++i) {
            const QMetaMethod notify = meta->property(i).notifySignal();
            const QString name = QString::fromLatin1(notify.name());
            if (!notify.isValid() || m_names.contains(name) || (skipped && name == QLatin1String(skipped)))
                continue;
            m_names << name;
            m_spies.push_back(std::make_unique<QSignalSpy>(&object, notify));
        }
    }

    QStringList names() const { return m_names; }
    int count(const QString& name) const
    {
        const qsizetype at = m_names.indexOf(name);
        return at < 0 ? 0 : int(m_spies[std::size_t(at)]->count());
    }
    // The signals that came, sorted, leaving out `ignored`.
    QStringList emitted(const QStringList& ignored = {}) const
    {
        QStringList out;
        for (const QString& name : m_names)
            if (count(name) > 0 && !ignored.contains(name))
                out << name;
        out.sort();
        return out;
    }
    // The signals that came since the last call, each once in declaration order, as "nameChanged()".
    QStringList take()
    {
        QStringList out;
        for (std::size_t i = 0; i < m_spies.size(); ++i) {
            if (!m_spies[i]->isEmpty())
                out << m_names[qsizetype(i)] + QStringLiteral("()");
            m_spies[i]->clear();
        }
        return out;
    }
    // The most times any one signal came.
    int most() const
    {
        int top = 0;
        for (const QString& name : m_names)
            top = std::max(top, count(name));
        return top;
    }

private:
    QStringList m_names;
    std::vector<std::unique_ptr<QSignalSpy>> m_spies;
};

}  // namespace zarn::test

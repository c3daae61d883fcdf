/*
 * Keeps one employee in step with a source, a key and a match mode: a change to one of them, or to
 * the source's state, runs the same search.
 */
#include "employee_lookup.h"

#include "core/state/property_changes.h"

namespace zarn {

void EmployeeLookup::setSource(EmployeesNotifier* source)
{
    if (source == m_source)
        return;
    // Otherwise the old source's changes would keep triggering searches here.
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (m_source)
        connect(m_source, &EmployeesNotifier::stateChanged, this, &EmployeeLookup::find);
    Q_EMIT sourceChanged();
    find();
}

void EmployeeLookup::setKey(const QString& key)
{
    if (key == m_key)
        return;
    m_key = key;
    Q_EMIT keyChanged();
    find();
}

void EmployeeLookup::setMatchUserId(bool match)
{
    if (match == m_matchUserId)
        return;
    m_matchUserId = match;
    Q_EMIT keyChanged();
    find();
}

void EmployeeLookup::find()
{
    EmployeePtr employee;
    if (m_source && !m_key.isEmpty()) {
        employee = m_source->employeeById(m_key);
        if (!employee && m_matchUserId)
            employee = m_source->employeeByUserId(m_key);
    }
    // Compares pointers, so a reloaded employee counts as new even with equal texts.
    if (employee == m_employee)
        return;
    // Must be built before the assignment and asked to emit after it.
    const PropertyChanges changes(*this);
    m_employee = std::move(employee);
    changes.emitChanged(*this);
}

}  // namespace zarn

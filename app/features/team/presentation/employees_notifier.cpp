/*
 * Holds the application's employee list and offers it to QML as plain rows and as dropdown
 * options. The notifier moves from loading to data or error, fills its row model and then emits
 * stateChanged, on which a selection copies the list again. Rows and lookups are meaningful only
 * in the data state; in the others the list is empty. A selection's rows are shifted by one
 * against the list, because row 0 is "None".
 */
#include "employees_notifier.h"

#include "features/team/data/repositories/employee_repository_impl.h"

#include "core/state/property_changes.h"
#include "core/utils/fire_and_forget.h"

#include <QCoroTask>

namespace zarn {

QUrl avatarSource(const std::optional<QString>& avatarUrl)
{
    // An empty QUrl is the answer for a missing, empty or rejected address.
    if (!avatarUrl || avatarUrl->isEmpty())
        return {};
    const QUrl url(*avatarUrl, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // The host test also turns away texts that parse but name no server: "/a.png" has neither
    // scheme nor host.
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    return url;
}

// ---- EmployeeListModel ---------------------------------------------------------------------------

void EmployeeListModel::reset(EmployeeList employees)
{
    // Views drop their cached rows between these two calls, so the list may be swapped only inside
    // the pair.
    beginResetModel();
    m_employees = std::move(employees);
    endResetModel();
}

int EmployeeListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_employees.size());
}

QVariant EmployeeListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_employees.size())
        return {};
    const Employee& employee = *m_employees[index.row()];
    switch (role) {
    case EmployeeIdRole:
        return employee.id;
    case FullNameRole:
        return employee.fullName();
    case InitialsRole:
        return employee.initials();
    case RoleRole:
        return employee.role.value_or(QString());
    case HasRoleRole:
        return employee.role.has_value();
    case AvatarSourceRole:
        return avatarSource(employee.avatarUrl);
    case EnabledRole:
        return employee.enabled;
    default:
        return {};
    }
}

QHash<int, QByteArray> EmployeeListModel::roleNames() const
{
    // QML delegates reach a role by these names, so a role added to data() needs an entry here
    // too.
    return {{EmployeeIdRole, "employeeId"}, {FullNameRole, "fullName"},         {InitialsRole, "initials"},
            {RoleRole, "role"},             {HasRoleRole, "hasRole"},           {AvatarSourceRole, "avatarSource"},
            {EnabledRole, "enabled"}};
}

// ---- EmployeesNotifier ---------------------------------------------------------------------------

EmployeesNotifier::EmployeesNotifier(EmployeeRepository& repository, QObject* parent)
    : QObject(parent), m_repository(repository)
{
    // Nothing can be connected yet, so the signals of this first call go unheard; users read the
    // current state after connecting.
    loadEmployees();
}

void EmployeesNotifier::loadEmployees()
{
    // Built before the fields change and asked to emit once they all have, so listeners don't meet
    // a half-updated state. stateChanged follows by hand.
    const PropertyChanges changes(*this, "stateChanged()");
    m_status = Status::Loading;
    m_error.clear();
    // Emptied at once, so no rows of an earlier load show while loading or after an error.
    m_model.reset({});
    changes.emitChanged(*this);
    Q_EMIT stateChanged();
    fireAndForget(load());
}

QCoro::Task<> EmployeesNotifier::load()
{
    // Numbers the loads so that only the latest one counts. If load 1 is still waiting when load 2
    // starts, m_generation is 2 and the reply to load 1 is dropped.
    const quint64 generation = ++m_generation;
    QPointer<EmployeesNotifier> self(this);
    Result<EmployeeList> result = co_await m_repository.getEmployees();
    // The notifier may be gone after the wait. self is tested first because m_generation is read
    // through this object.
    if (!self || generation != m_generation)
        co_return;
    const PropertyChanges changes(*this, "stateChanged()");
    if (result.isFailure()) {
        m_status = Status::Error;
        m_error = result.failure().message();
    } else {
        m_status = Status::Data;
        m_model.reset(std::move(result).value());
    }
    changes.emitChanged(*this);
    Q_EMIT stateChanged();
}

EmployeePtr EmployeesNotifier::employeeById(const QString& id) const
{
    if (m_status != Status::Data)
        return nullptr;
    for (const EmployeePtr& employee : employees())
        if (employee->id == id)
            return employee;
    return nullptr;
}

EmployeePtr EmployeesNotifier::employeeByUserId(const QString& userId) const
{
    if (m_status != Status::Data)
        return nullptr;
    for (const EmployeePtr& employee : employees())
        if (employee->userId && *employee->userId == userId)
            return employee;
    return nullptr;
}

EmployeesNotifier& employeesProvider()
{
    // Created on the first call and not deleted, so no destructor runs during static teardown at
    // exit.
    static EmployeesNotifier* notifier = new EmployeesNotifier(employeeRepositoryProvider());
    return *notifier;
}

// ---- EmployeeSelection ---------------------------------------------------------------------------

std::optional<QString> EmployeeSelection::preselect(const EmployeeList& employees, const QString& selectedEmployeeId,
                                                    const QString& selectedUserId)
{
    std::optional<QString> id;
    if (!selectedEmployeeId.isEmpty()) {
        // An unknown employee id does not fall back to the user id: with employees 7 and 9, id "5"
        // gives none even if the user id belongs to 9.
        id = selectedEmployeeId;
    } else if (!selectedUserId.isEmpty()) {
        for (const EmployeePtr& employee : employees) {
            if (employee->userId && *employee->userId == selectedUserId) {
                id = employee->id;
                break;
            }
        }
    }
    if (id && std::none_of(employees.begin(), employees.end(), [&](const EmployeePtr& e) { return e->id == *id; }))
        id.reset();
    return id;
}

void EmployeeSelection::setSource(EmployeesNotifier* source)
{
    if (m_source == source)
        return;
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (m_source)
        connect(m_source, &EmployeesNotifier::stateChanged, this, &EmployeeSelection::refresh);
    // Runs before sourceChanged, so its listeners already see the new rows.
    refresh();
    Q_EMIT sourceChanged();
}

void EmployeeSelection::setSelectedEmployeeId(const QString& id)
{
    if (m_selectedEmployeeId == id)
        return;
    m_selectedEmployeeId = id;
    Q_EMIT selectionInputChanged();
    Q_EMIT preselectedIndexChanged();
}

void EmployeeSelection::setSelectedUserId(const QString& id)
{
    if (m_selectedUserId == id)
        return;
    m_selectedUserId = id;
    Q_EMIT selectionInputChanged();
    Q_EMIT preselectedIndexChanged();
}

// Converts the preselected id into a row: the employee at list position 2 is row 3, and no match
// gives 0, the "None" row.
int EmployeeSelection::preselectedIndex() const
{
    const std::optional<QString> id = preselect(m_employees, m_selectedEmployeeId, m_selectedUserId);
    if (!id)
        return 0;
    for (qsizetype i = 0; i < m_employees.size(); ++i)
        if (m_employees[i]->id == *id)
            return int(i) + 1;
    return 0;
}

void EmployeeSelection::refresh()
{
    beginResetModel();
    // Keeps its own list, so rows change only inside this reset; without a source or data only
    // "None" remains.
    m_employees = m_source && m_source->status() == EmployeesNotifier::Status::Data ? m_source->employees() : EmployeeList{};
    endResetModel();
    Q_EMIT preselectedIndexChanged();
}

EmployeePtr EmployeeSelection::employeeAt(int index) const
{
    // Row 0 and out-of-range rows have no employee. With three employees, row 3 is the last and
    // maps to list position 2.
    if (index < 1 || index > m_employees.size())
        return nullptr;
    return m_employees[index - 1];
}

void EmployeeSelection::choose(int index)
{
    const EmployeePtr employee = employeeAt(index);
    Q_EMIT chosen(employee ? employee->id : QString());
}

int EmployeeSelection::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_employees.size()) + 1;
}

QVariant EmployeeSelection::data(const QModelIndex& index, int role) const
{
    // Uses > where a plain list would use >=, because the "None" row makes the size itself a valid
    // row.
    if (!index.isValid() || index.row() > m_employees.size())
        return {};
    const EmployeePtr employee = employeeAt(index.row());
    switch (role) {
    case EmployeeIdRole:
        return employee ? employee->id : QString();
    case FullNameRole:
        return employee ? employee->fullName() : QStringLiteral("None");
    case InitialsRole:
        return employee ? employee->initials() : QString();
    case AvatarSourceRole:
        return employee ? avatarSource(employee->avatarUrl) : QUrl();
    case IsNoneRole:
        return !employee;
    default:
        return {};
    }
}

QHash<int, QByteArray> EmployeeSelection::roleNames() const
{
    return {{EmployeeIdRole, "employeeId"}, {FullNameRole, "fullName"}, {InitialsRole, "initials"},
            {AvatarSourceRole, "avatarSource"}, {IsNoneRole, "isNone"}};
}

}  // namespace zarn

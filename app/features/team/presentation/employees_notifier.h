#pragma once

#include "features/team/domain/repositories/employee_repository.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace zarn {

// An avatar address the screens may load: http or https only; anything else shows the initials.
QUrl avatarSource(const std::optional<QString>& avatarUrl);

// The employees as list rows, in the reply's order.
class EmployeeListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Read from EmployeesProvider")
public:
    enum Role { EmployeeIdRole = Qt::UserRole + 1, FullNameRole, InitialsRole, RoleRole, HasRoleRole, AvatarSourceRole, EnabledRole };

    using QAbstractListModel::QAbstractListModel;
    void reset(EmployeeList employees);
    const EmployeeList& employees() const { return m_employees; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    EmployeeList m_employees;
};

// The organization's employee list of the whole application (`employeesProvider`): loading, then data
// or error, loaded once per process when something first reads it; never reloaded.
class EmployeesNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY hasErrorChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(zarn::EmployeeListModel* employees READ employeeModel CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum class Status { Loading, Data, Error };

    // Starts the load at once.
    explicit EmployeesNotifier(EmployeeRepository& repository, QObject* parent = nullptr);

    void loadEmployees();

    Status status() const { return m_status; }
    bool loading() const { return m_status == Status::Loading; }
    bool hasError() const { return m_status == Status::Error; }
    QString errorMessage() const { return m_error; }
    EmployeeListModel* employeeModel() { return &m_model; }
    int count() const { return int(m_model.employees().size()); }
    // With data, the list; empty otherwise.
    const EmployeeList& employees() const { return m_model.employees(); }

    // The lookups (`employeeByIdProvider`, `employeeByUserIdProvider`): the first match with data; none
    // while loading, on error or without a match. Ask again on stateChanged.
    EmployeePtr employeeById(const QString& id) const;
    EmployeePtr employeeByUserId(const QString& userId) const;

Q_SIGNALS:
    void stateChanged();
    void loadingChanged();
    void hasErrorChanged();
    void errorMessageChanged();
    void countChanged();

private:
    QCoro::Task<> load();

    EmployeeRepository& m_repository;
    Status m_status = Status::Loading;
    QString m_error;
    EmployeeListModel m_model;
    quint64 m_generation = 0;
};

// The application's employee list, over `employeeRepositoryProvider`; made (and loading) on first use.
EmployeesNotifier& employeesProvider();

// The options of an employee dropdown: "None", then the employees; and the option to show first.
class EmployeeSelection : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(zarn::EmployeesNotifier* source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QString selectedEmployeeId READ selectedEmployeeId WRITE setSelectedEmployeeId NOTIFY selectionInputChanged)
    Q_PROPERTY(QString selectedUserId READ selectedUserId WRITE setSelectedUserId NOTIFY selectionInputChanged)
    Q_PROPERTY(int preselectedIndex READ preselectedIndex NOTIFY preselectedIndexChanged)
public:
    enum Role { EmployeeIdRole = Qt::UserRole + 1, FullNameRole, InitialsRole, AvatarSourceRole, IsNoneRole };

    using QAbstractListModel::QAbstractListModel;

    // Which employee id to show first: the given employee id, else (only then) the first employee with
    // the given user id; none when that id is not in the list. Empty texts mean none.
    static std::optional<QString> preselect(const EmployeeList& employees, const QString& selectedEmployeeId,
                                            const QString& selectedUserId);

    EmployeesNotifier* source() const { return m_source; }
    void setSource(EmployeesNotifier* source);
    QString selectedEmployeeId() const { return m_selectedEmployeeId; }
    void setSelectedEmployeeId(const QString& id);
    QString selectedUserId() const { return m_selectedUserId; }
    void setSelectedUserId(const QString& id);
    int preselectedIndex() const;

    // The choice of option `index`: emits chosen with the employee's id, or "" for "None".
    Q_INVOKABLE void choose(int index);
    // The employee of option `index`; none for "None".
    EmployeePtr employeeAt(int index) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void sourceChanged();
    void selectionInputChanged();
    void preselectedIndexChanged();
    void chosen(const QString& employeeId);

private:
    void refresh();

    QPointer<EmployeesNotifier> m_source;
    EmployeeList m_employees;
    QString m_selectedEmployeeId;
    QString m_selectedUserId;
};

}  // namespace zarn

#pragma once

#include "employees_notifier.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQmlIntegration>

namespace zarn {

// One employee found in the application's list by a key: first as an employee id, then (when
// `matchUserId` is set) as a user id. Found again whenever the list changes; nothing while the list
// loads, fails or holds no match.
class EmployeeLookup : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(zarn::EmployeesNotifier* source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QString key READ key WRITE setKey NOTIFY keyChanged)
    Q_PROPERTY(bool matchUserId READ matchUserId WRITE setMatchUserId NOTIFY keyChanged)
    Q_PROPERTY(bool found READ found NOTIFY foundChanged)
    Q_PROPERTY(QString employeeId READ employeeId NOTIFY employeeIdChanged)
    Q_PROPERTY(QString userId READ userId NOTIFY userIdChanged)
    Q_PROPERTY(QString fullName READ fullName NOTIFY fullNameChanged)
    Q_PROPERTY(QString initials READ initials NOTIFY initialsChanged)
    Q_PROPERTY(QUrl avatarSource READ avatarSource NOTIFY avatarSourceChanged)
public:
    using QObject::QObject;

    EmployeesNotifier* source() const { return m_source; }
    void setSource(EmployeesNotifier* source);
    QString key() const { return m_key; }
    void setKey(const QString& key);
    bool matchUserId() const { return m_matchUserId; }
    void setMatchUserId(bool match);

    bool found() const { return bool(m_employee); }
    QString employeeId() const { return m_employee ? m_employee->id : QString(); }
    QString userId() const { return m_employee ? m_employee->userId.value_or(QString()) : QString(); }
    QString fullName() const { return m_employee ? m_employee->fullName() : QString(); }
    QString initials() const { return m_employee ? m_employee->initials() : QString(); }
    QUrl avatarSource() const { return m_employee ? zarn::avatarSource(m_employee->avatarUrl) : QUrl(); }

Q_SIGNALS:
    void sourceChanged();
    void keyChanged();
    void foundChanged();
    void employeeIdChanged();
    void userIdChanged();
    void fullNameChanged();
    void initialsChanged();
    void avatarSourceChanged();

private:
    void find();

    QPointer<EmployeesNotifier> m_source;
    QString m_key;
    bool m_matchUserId = false;
    EmployeePtr m_employee;
};

}  // namespace zarn

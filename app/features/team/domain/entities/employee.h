#pragma once

#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace zarn {

// A person of the organization as the screens show it. Immutable; shared by pointer, and two
// employees are the same only when they are the same object.
struct Employee {
    QString id;
    std::optional<QString> userId;
    QString firstName;
    QString lastName;
    std::optional<QString> role;
    std::optional<QString> avatarUrl;
    bool enabled = false;

    // First name, one space, last name: the space is always there.
    QString fullName() const { return firstName + QLatin1Char(' ') + lastName; }
    // The first letter of each non-empty name, upper-cased.
    QString initials() const
    {
        QString out;
        if (!firstName.isEmpty())
            out += firstName.front();
        if (!lastName.isEmpty())
            out += lastName.front();
        return out.toUpper();
    }
};

using EmployeePtr = std::shared_ptr<const Employee>;
using EmployeeList = QList<EmployeePtr>;

}  // namespace zarn

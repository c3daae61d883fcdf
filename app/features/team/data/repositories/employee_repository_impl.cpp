#include "employee_repository_impl.h"

#include "core/models/backend_reply.h"
#include "core/services/service_locator.h"

namespace zarn {

EmployeePtr EmployeeRepositoryImpl::toEmployee(const EmployeeDto& dto)
{
    auto employee = std::make_shared<Employee>();
    employee->id = QString::number(dto.id);
    if (dto.user)
        employee->userId = QString::number(dto.user->id);
    employee->firstName = dto.firstName.value_or(QString());
    employee->lastName = dto.lastName.value_or(QString());
    if (dto.title)
        employee->role = dto.title;
    else if (dto.userType)
        employee->role = dto.userType->name;
    employee->avatarUrl = dto.avatar;
    employee->enabled = dto.enabled.value_or(false);
    return employee;
}

QCoro::Task<Result<EmployeeList>> EmployeeRepositoryImpl::getEmployees()
{
    try {
        const QList<EmployeeDto> records = co_await m_service.getEmployees();
        EmployeeList employees;
        employees.reserve(records.size());
        for (const EmployeeDto& record : records)
            employees.push_back(toEmployee(record));
        co_return employees;
    } catch (...) {
        co_return ServerFailure(backend_reply::errorText(std::current_exception()));
    }
}

EmployeeRepository& employeeRepositoryProvider()
{
    static EmployeeRepositoryImpl repository(serviceLocator().get<EmployeesService>());
    return repository;
}

}  // namespace zarn

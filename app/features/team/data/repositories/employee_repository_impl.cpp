/*
 * Turns the backend's employee records into shared, immutable entities and converts errors on the
 * way into failure values. The provider hands out one static repository. Each of its calls looks
 * up the registered client, wraps it in a short-lived EmployeeRepositoryImpl and awaits that
 * object's load.
 */
#include "employee_repository_impl.h"

#include "core/models/backend_reply.h"
#include "core/services/service_locator.h"

namespace zarn {

EmployeePtr EmployeeRepositoryImpl::toEmployee(const EmployeeDto& dto)
{
    auto employee = std::make_shared<Employee>();
    employee->id = QString::number(dto.id);
    // Without a user the id stays unset rather than empty, so a search by user id skips this
    // employee.
    if (dto.user)
        employee->userId = QString::number(dto.user->id);
    employee->firstName = dto.firstName.value_or(QString());
    employee->lastName = dto.lastName.value_or(QString());
    // Only presence counts: an empty title still wins over the user type's name, and with neither
    // the role stays unset.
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

namespace {

// The repository over the registered client, looked up on the first load: a process (or a test) that
// never registered the client shows the failure on screen instead of ending.
class RegisteredEmployeeRepository : public EmployeeRepository {
public:
    QCoro::Task<Result<EmployeeList>> getEmployees() override
    {
        EmployeesService* service = nullptr;
        try {
            service = &serviceLocator().get<EmployeesService>();
        } catch (...) {
            co_return ServerFailure(backend_reply::errorText(std::current_exception()));
        }
        // Lives in this coroutine's frame, so it outlasts the suspended load that uses it.
        EmployeeRepositoryImpl repository(*service);
        Result<EmployeeList> result = co_await repository.getEmployees();
        co_return result;
    }
};

}  // namespace

EmployeeRepository& employeeRepositoryProvider()
{
    static RegisteredEmployeeRepository repository;
    return repository;
}

}  // namespace zarn

#pragma once

#include "features/team/data/models/employee_records.h"
#include "features/team/data/services/employees_service.h"
#include "features/team/domain/repositories/employee_repository.h"

namespace zarn {

class EmployeeRepositoryImpl : public EmployeeRepository {
public:
    explicit EmployeeRepositoryImpl(EmployeesService& service) : m_service(service) {}

    QCoro::Task<Result<EmployeeList>> getEmployees() override;

    // The entity of one record: the title as role, else the user type's name.
    static EmployeePtr toEmployee(const EmployeeDto& dto);

private:
    EmployeesService& m_service;
};

// The `employeeRepositoryProvider` entry: one repository over the registered EmployeesService.
EmployeeRepository& employeeRepositoryProvider();

}  // namespace zarn

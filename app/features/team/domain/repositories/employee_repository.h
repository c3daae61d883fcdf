#pragma once

#include "core/errors/result.h"
#include "features/team/domain/entities/employee.h"

#include <QCoroTask>

namespace zarn {

// The organization's employees. Nothing throws: any error becomes a ServerFailure with its text.
class EmployeeRepository {
public:
    virtual ~EmployeeRepository() = default;
    virtual QCoro::Task<Result<EmployeeList>> getEmployees() = 0;
};

}  // namespace zarn

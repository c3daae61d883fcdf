#pragma once

#include "core/services/http_service.h"
#include "core/services/service_locator.h"
#include "features/team/data/models/employee_records.h"

#include <QCoroTask>

namespace zarn {

// The backend's people of the caller's organization. Each call is one GET on the shared HTTP client
// whose reply must be a JSON array of objects; a reply without a body, of another JSON kind, or with
// an element its reader rejects fails the whole call. Stateless; failures reach the caller unchanged.
class EmployeesService {
public:
    static constexpr const char* kEmployeesPath = "/api/admin/organization/employees";
    static constexpr const char* kTeamsPath = "/api/admin/organization/teams";
    static constexpr const char* kDepartmentsPath = "/api/admin/organization/departments";

    explicit EmployeesService(HttpService& http = serviceLocator().get<HttpService>()) : m_http(http) {}
    virtual ~EmployeesService() = default;

    virtual QCoro::Task<QList<EmployeeDto>> getEmployees();
    QCoro::Task<QList<TeamDto>> getTeams();
    QCoro::Task<QList<DepartmentDto>> getDepartments();

private:
    HttpService& m_http;
};

// The file-management section's client: nothing calls the backend for it yet.
class FilesService {
public:
    FilesService() = default;
};

}  // namespace zarn

#pragma once

#include "backend_test.h"
#include "core/services/service_locator.h"
#include "features/projects/data/services/projects_service.h"
#include "features/projects/data/services/tasks_service.h"
#include "features/team/data/services/employees_service.h"
#include "features/team/data/services/organization_service.h"

namespace zarn {

// The four smoke tests, one per backend service. Each takes its client from the service registry
// when it is made (ServiceNotRegistered when the client is missing) unless it is given one.

// Organization, values, pinned documents.
class OrganizationBackendTest : public BaseBackendTest {
public:
    explicit OrganizationBackendTest(OrganizationService& service = serviceLocator().get<OrganizationService>())
        : m_service(service)
    {
    }
    QCoro::Task<> run() override;
    QString typeName() const override { return QStringLiteral("OrganizationBackendTest"); }

private:
    OrganizationService& m_service;
};

// Employees, departments, teams.
class EmployeesBackendTest : public BaseBackendTest {
public:
    explicit EmployeesBackendTest(EmployeesService& service = serviceLocator().get<EmployeesService>())
        : m_service(service)
    {
    }
    QCoro::Task<> run() override;
    QString typeName() const override { return QStringLiteral("EmployeesBackendTest"); }

private:
    EmployeesService& m_service;
};

// Categories, types, projects, project roles.
class ProjectsBackendTest : public BaseBackendTest {
public:
    explicit ProjectsBackendTest(ProjectsService& service = serviceLocator().get<ProjectsService>())
        : m_service(service)
    {
    }
    QCoro::Task<> run() override;
    QString typeName() const override { return QStringLiteral("ProjectsBackendTest"); }

private:
    ProjectsService& m_service;
};

// Tasks, one task by id, its comments and its activity.
class TasksBackendTest : public BaseBackendTest {
public:
    explicit TasksBackendTest(TasksService& service = serviceLocator().get<TasksService>()) : m_service(service) {}
    QCoro::Task<> run() override;
    QString typeName() const override { return QStringLiteral("TasksBackendTest"); }

private:
    TasksService& m_service;
};

}  // namespace zarn

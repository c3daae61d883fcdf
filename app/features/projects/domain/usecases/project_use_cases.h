/*
 * Thin callables between the presentation code and ProjectsRepository: each forwards its arguments
 * and hands back the repository's task, adding no checks or error handling of its own.
 */
#pragma once

#include "features/projects/domain/repositories/projects_repository.h"

namespace zarn {

// The creation wizard's submission: the repository's answer unchanged.
class CreateProjectUseCase {
public:
    explicit CreateProjectUseCase(ProjectsRepository& repository) : m_repository(repository) {}
    QCoro::Task<Result<Project>> call(Json fields) { return m_repository.createProject(std::move(fields)); }

private:
    // Held by reference and not owned, so whoever builds the use case must keep the repository
    // alive until the returned task has finished.
    ProjectsRepository& m_repository;
};

class GetProjectCategoriesUseCase {
public:
    explicit GetProjectCategoriesUseCase(ProjectsRepository& repository) : m_repository(repository) {}
    QCoro::Task<Result<QList<ProjectCategory>>> call() { return m_repository.getCategories(); }

private:
    ProjectsRepository& m_repository;
};

class GetProjectTypesUseCase {
public:
    explicit GetProjectTypesUseCase(ProjectsRepository& repository) : m_repository(repository) {}
    QCoro::Task<Result<QList<ProjectType>>> call(QString categoryName) { return m_repository.getTypes(std::move(categoryName)); }

private:
    ProjectsRepository& m_repository;
};

}  // namespace zarn

#pragma once

#include "features/projects/data/services/projects_service.h"
#include "features/projects/data/services/tasks_service.h"
#include "features/projects/domain/repositories/projects_repository.h"
#include "project_detail_logic.h"

#include <QCoroTask>
#include <memory>
#include <stdexcept>

namespace zarn {

// A detail load that failed, with the text to show.
class ProjectDetailLoadError : public std::runtime_error {
public:
    explicit ProjectDetailLoadError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// Loads one project's detail: the project first, then members, tasks, sub-projects, attachments,
// document requirements, type and credentials all at once. A failed project, members (other than the
// client's 404), tasks or sub-projects request fails the load with the error of the failed request
// that finished first; so does one of them whose reply carried no list (its count is unknown). The
// other four fall back to empty lists or no type, with their error's text kept in the state so the
// screen says they failed. The repository is shared so that a load outliving its caller still has it.
QCoro::Task<ProjectDetailState> loadProjectDetail(std::shared_ptr<ProjectsRepository> repository,
                                                  ProjectsService& projects, TasksService& tasks, QString projectId);

}  // namespace zarn

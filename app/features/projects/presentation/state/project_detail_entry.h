#pragma once

#include "features/projects/data/services/projects_service.h"
#include "features/projects/data/services/tasks_service.h"
#include "features/projects/domain/repositories/projects_repository.h"
#include "project_detail_logic.h"

#include <QCoroTask>
#include <QObject>
#include <memory>
#include <optional>

namespace zarn {

// One project's loaded detail, shared by everything that shows that project at the same time: two
// screens of one project make one load and see each reload. It lives while someone holds it and is
// dropped with the last holder, so the next visit loads afresh. Only the newest load lands; a load
// still running when the entry goes never touches it.
class ProjectDetailEntry : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        std::shared_ptr<ProjectsRepository> repository;
        ProjectsService* projects = nullptr;
        TasksService* tasks = nullptr;
    };

    // The entry of `projectId`, made (and its first load started) when nobody holds one yet. The
    // dependencies are those of the first holder; missing ones come from the service registry.
    static std::shared_ptr<ProjectDetailEntry> acquire(const QString& projectId, const Dependencies& dependencies);

    ~ProjectDetailEntry() override;

    const QString& projectId() const { return m_projectId; }
    // The last state that arrived (kept through reloads and a failed reload), none before the first.
    const std::optional<ProjectDetailState>& state() const { return m_state; }
    // The error of the last load, empty when it succeeded.
    const QString& error() const { return m_error; }
    // A load result (state or error) has arrived.
    bool settled() const { return m_settled; }
    bool loading() const { return m_loading; }
    // The repository the changes go through (resolved on first use).
    std::shared_ptr<ProjectsRepository> repository();

    void refresh();

Q_SIGNALS:
    void changed();

private:
    ProjectDetailEntry(QString projectId, Dependencies dependencies);
    QCoro::Task<> load(quint64 generation);
    void resolveDependencies();

    QString m_projectId;
    Dependencies m_deps;
    std::optional<ProjectDetailState> m_state;
    QString m_error;
    bool m_settled = false;
    bool m_loading = false;
    quint64 m_generation = 0;
};

}  // namespace zarn

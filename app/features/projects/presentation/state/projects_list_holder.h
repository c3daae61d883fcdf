#pragma once

#include "features/projects/data/services/projects_service.h"
#include "project_list_logic.h"

#include <QCoroTask>
#include <QObject>
#include <QVariantList>
#include <QtQmlIntegration>

namespace zarn {

// The project list (first page of 20) with its search and status filter, for one projects screen:
// made with the screen and gone with it, so each visit loads afresh and starts with the default
// filter. It reloads when a project is created or edited (ProjectListChanges). A reload keeps the
// previous list (and its view) until the new result arrives; a load still running when the holder
// goes never touches it.
class ProjectsListHolder : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // "loading" (first load), "data" or "error": the view to show. A reload keeps the previous one.
    Q_PROPERTY(QString view READ view NOTIFY listChanged)
    Q_PROPERTY(bool reloading READ reloading NOTIFY listChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY listChanged)
    Q_PROPERTY(int total READ total NOTIFY listChanged)
    Q_PROPERTY(int active READ active NOTIFY listChanged)
    Q_PROPERTY(int archived READ archived NOTIFY listChanged)
    // The filtered projects as {id, title, description, hasDescription, badge, projectTypeName}.
    Q_PROPERTY(QVariantList projects READ projects NOTIFY filteredChanged)
    Q_PROPERTY(int filteredCount READ filteredCount NOTIFY filteredChanged)
    Q_PROPERTY(QString searchQuery READ searchQuery NOTIFY filterChanged)
    // "all", "active" or "archived".
    Q_PROPERTY(QString status READ statusName NOTIFY filterChanged)
    // "grid" or "list".
    Q_PROPERTY(QString viewMode READ viewModeName NOTIFY filterChanged)

public:
    // The client comes from the service registry unless given.
    explicit ProjectsListHolder(QObject* parent = nullptr);
    ProjectsListHolder(ProjectsService& service, QObject* parent = nullptr);

    QString view() const;
    bool reloading() const { return m_loading && m_settled; }
    QString errorMessage() const { return m_error; }
    int total() const { return m_stats.total; }
    int active() const { return m_stats.active; }
    int archived() const { return m_stats.archived; }
    QVariantList projects() const;
    int filteredCount() const { return int(m_filtered.size()); }
    QString searchQuery() const { return m_filter.searchQuery; }
    QString statusName() const;
    QString viewModeName() const;

    const ProjectFilterState& filter() const { return m_filter; }
    const QList<ProjectDto>& filtered() const { return m_filtered; }
    bool isLoading() const { return m_loading; }

    // Loads the list again (the first load starts on its own once the holder is in use).
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void setSearchQuery(const QString& query);
    Q_INVOKABLE void setStatus(const QString& status);
    Q_INVOKABLE void setViewMode(const QString& mode);
    Q_INVOKABLE void clearAllFilters();
    Q_INVOKABLE static int gridColumns(double width) { return projectGridColumns(width); }

Q_SIGNALS:
    void listChanged();
    void filteredChanged();
    void filterChanged();

private:
    QCoro::Task<> load(quint64 generation);
    void setFilter(ProjectFilterState next);
    void refilter();
    ProjectsService* service();

    ProjectsService* m_service = nullptr;
    ProjectFilterState m_filter;
    QList<ProjectDto> m_items;  // the last list that arrived
    QList<ProjectDto> m_filtered;
    ProjectStats m_stats;
    QString m_error;
    bool m_hasItems = false;
    bool m_settled = false;  // a result (list or error) has arrived
    bool m_loading = false;
    quint64 m_generation = 0;
};

}  // namespace zarn

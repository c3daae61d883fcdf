#pragma once

#include "features/projects/data/services/projects_service.h"
#include "project_list_logic.h"
#include "project_rows.h"
#include "project_states.h"

#include <QCoroTask>
#include <QObject>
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
    // A reload keeps the previous view.
    Q_PROPERTY(zarn::ProjectLoad::State view READ view NOTIFY viewChanged)
    Q_PROPERTY(bool reloading READ reloading NOTIFY reloadingChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(int total READ total NOTIFY totalChanged)
    Q_PROPERTY(int active READ active NOTIFY activeChanged)
    Q_PROPERTY(int archived READ archived NOTIFY archivedChanged)
    // The projects that pass the filters.
    Q_PROPERTY(QList<zarn::ProjectCardRow> projects READ projects NOTIFY projectsChanged)
    Q_PROPERTY(int filteredCount READ filteredCount NOTIFY filteredCountChanged)
    Q_PROPERTY(QString searchQuery READ searchQuery NOTIFY searchQueryChanged)
    Q_PROPERTY(zarn::ProjectListFilter::Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(zarn::ProjectListFilter::Layout viewMode READ viewMode NOTIFY viewModeChanged)

public:
    // The client comes from the service registry unless given.
    explicit ProjectsListHolder(QObject* parent = nullptr);
    ProjectsListHolder(ProjectsService& service, QObject* parent = nullptr);

    ProjectLoad::State view() const;
    bool reloading() const { return m_loading && m_settled; }
    QString errorMessage() const { return m_error; }
    int total() const { return m_stats.total; }
    int active() const { return m_stats.active; }
    int archived() const { return m_stats.archived; }
    QList<ProjectCardRow> projects() const { return m_rows; }
    int filteredCount() const { return int(m_filtered.size()); }
    QString searchQuery() const { return m_filter.searchQuery; }
    ProjectListFilter::Status status() const;
    ProjectListFilter::Layout viewMode() const;

    const ProjectFilterState& filter() const { return m_filter; }
    const QList<ProjectDto>& filtered() const { return m_filtered; }
    bool isLoading() const { return m_loading; }

    // Loads the list again (the first load starts on its own once the holder is in use).
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void setSearchQuery(const QString& query);
    Q_INVOKABLE void setStatus(zarn::ProjectListFilter::Status status);
    Q_INVOKABLE void setViewMode(zarn::ProjectListFilter::Layout mode);
    Q_INVOKABLE void clearAllFilters();
    Q_INVOKABLE static int gridColumns(double width) { return projectGridColumns(width); }

Q_SIGNALS:
    void viewChanged();
    void reloadingChanged();
    void errorMessageChanged();
    void totalChanged();
    void activeChanged();
    void archivedChanged();
    void projectsChanged();
    void filteredCountChanged();
    void searchQueryChanged();
    void statusChanged();
    void viewModeChanged();

private:
    QCoro::Task<> load(quint64 generation);
    void setFilter(ProjectFilterState next);
    // Filters the last list again (the caller signals the changes).
    void refilter();
    ProjectsService* service();

    ProjectsService* m_service = nullptr;
    ProjectFilterState m_filter;
    QList<ProjectDto> m_items;  // the last list that arrived
    QList<ProjectDto> m_filtered;
    QList<ProjectCardRow> m_rows;  // m_filtered as the cards show it
    ProjectStats m_stats;
    QString m_error;
    bool m_hasItems = false;
    bool m_settled = false;  // a result (list or error) has arrived
    bool m_loading = false;
    quint64 m_generation = 0;
};

}  // namespace zarn

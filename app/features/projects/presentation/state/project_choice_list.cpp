/*
 * Loads categories or types into m_records and derives the visible m_rows from them, so searching
 * and ticking need no new request. Whatever changes the search, the choice or the records must
 * call refilter() before signalling, or the rows go stale. Loading starts once the component is
 * complete, and m_generation lets only the latest load deliver its result.
 */
#include "project_choice_list.h"

#include "core/models/backend_reply.h"
#include "core/services/service_locator.h"
#include "core/state/property_changes.h"
#include "core/utils/fire_and_forget.h"

#include <QPointer>

namespace zarn {

ProjectChoiceList::ProjectChoiceList(QObject* parent) : QObject(parent) {}

ProjectChoiceList::ProjectChoiceList(ProjectsService& service, QObject* parent) : QObject(parent), m_service(&service)
{
    // An object built in C++ gets no componentComplete() from the QML engine, so it counts as
    // complete at once; the first load still needs a call to load() or a change of kind.
    m_complete = true;
}

void ProjectChoiceList::setKind(Kind kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    Q_EMIT kindChanged();
    // Before completion a new kind is only stored, so setting it in QML leads to one load, from
    // componentComplete().
    if (m_complete)
        load();
}

void ProjectChoiceList::setSelectedId(const QString& id)
{
    if (id == m_selected)
        return;
    const PropertyChanges changes(*this);
    m_selected = id;
    refilter();
    changes.emitChanged(*this);
}

void ProjectChoiceList::setSearch(const QString& text)
{
    if (text == m_search)
        return;
    const PropertyChanges changes(*this);
    m_search = text;
    refilter();
    changes.emitChanged(*this);
}

void ProjectChoiceList::refilter()
{
    QList<ProjectChoiceRow>& out = m_rows;
    out.clear();
    const QString needle = m_search.toLower();
    for (const Record& record : m_records) {
        // Matching ignores case, and an empty search keeps every record.
        if (!record.title.toLower().contains(needle))
            continue;
        const QString description = record.description.value_or(QString());
        out.append({record.id, record.title.isEmpty() ? QStringLiteral("Untitled") : record.title, description,
                    !description.isEmpty(), record.id == m_selected});
    }
}

void ProjectChoiceList::toggle(const QString& id)
{
    const PropertyChanges changes(*this);
    // With "a" chosen, toggling "a" leaves an empty selection, while toggling "b" replaces it with
    // "b".
    m_selected = id == m_selected ? QString() : id;
    refilter();
    changes.emitChanged(*this);
    // Sent for toggles only; setSelectedId() emits just the property's own signal, so a selection
    // set from outside is not reported back as a user's choice.
    Q_EMIT selectionChanged(m_selected);
}

void ProjectChoiceList::componentComplete()
{
    m_complete = true;
    load();
}

void ProjectChoiceList::load()
{
    const PropertyChanges changes(*this);
    m_view = ProjectLoad::Loading;
    m_error.clear();
    changes.emitChanged(*this);
    // If load 1 is still waiting when load 2 starts, the generation is 2 and the late answer of
    // load 1 is ignored.
    fireAndForget(fetch(++m_generation));
}

QCoro::Task<> ProjectChoiceList::fetch(quint64 generation)
{
    QPointer<ProjectChoiceList> self(this);
    // Read before the first suspension, so the request and its error texts agree even if the kind
    // changes meanwhile.
    const bool categories = m_kind == Categories;
    QList<Record> records;
    QString error;
    try {
        // Looked up on first use and inside the try, so a failing lookup ends as the list's error
        // text too.
        if (!m_service)
            m_service = &serviceLocator().get<ProjectsService>();
        ProjectsService& service = *m_service;
        if (categories) {
            const HateoasResponse<ProjectCategoryDto> page = co_await service.getProjectCategories(100);
            for (const ProjectCategoryDto& dto : page.content().value_or(QList<ProjectCategoryDto>{}))
                records.push_back(Record{dto.id, dto.title.value_or(QString()), dto.description});
        } else {
            const std::optional<QString> anyCategory;
            const HateoasResponse<ProjectTypeDto> page = co_await service.getProjectTypes(anyCategory, 100);
            for (const ProjectTypeDto& dto : page.content().value_or(QList<ProjectTypeDto>{}))
                records.push_back(Record{dto.id, dto.title, dto.description});
        }
    } catch (...) {
        // The list's entry holds this error; the picker shows it after its own prefix.
        error = (categories ? QStringLiteral("Failed to load project categories: ") : QStringLiteral("Failed to load project types: "))
            + backend_reply::errorText(std::current_exception());
    }
    // Must come before any use of members: the list may be gone, or a newer load may own the view.
    if (!self || self->m_generation != generation)
        co_return;
    const PropertyChanges changes(*this);
    if (error.isEmpty()) {
        m_records = std::move(records);
        m_view = ProjectLoad::Data;
        refilter();
    } else {
        m_view = ProjectLoad::Error;
        m_error = (categories ? QStringLiteral("Error loading categories: ") : QStringLiteral("Error loading types: ")) + error;
    }
    changes.emitChanged(*this);
}

}  // namespace zarn

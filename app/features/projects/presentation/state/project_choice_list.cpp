#include "project_choice_list.h"

#include "core/models/backend_reply.h"
#include "core/services/service_locator.h"
#include "core/utils/fire_and_forget.h"

#include <QPointer>

namespace zarn {

ProjectChoiceList::ProjectChoiceList(QObject* parent) : QObject(parent) {}

ProjectChoiceList::ProjectChoiceList(ProjectsService& service, QObject* parent) : QObject(parent), m_service(&service)
{
    m_complete = true;
}

void ProjectChoiceList::setKind(const QString& kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    Q_EMIT kindChanged();
    if (m_complete)
        load();
}

void ProjectChoiceList::setSelectedId(const QString& id)
{
    if (id == m_selected)
        return;
    m_selected = id;
    Q_EMIT rowsChanged();
}

void ProjectChoiceList::setSearch(const QString& text)
{
    if (text == m_search)
        return;
    m_search = text;
    Q_EMIT rowsChanged();
}

QVariantList ProjectChoiceList::rows() const
{
    QVariantList out;
    const QString needle = m_search.toLower();
    for (const Record& record : m_records) {
        if (!record.title.toLower().contains(needle))
            continue;
        const QString description = record.description.value_or(QString());
        out.push_back(QVariantMap{{QStringLiteral("id"), record.id},
                                  {QStringLiteral("title"), record.title.isEmpty() ? QStringLiteral("Untitled") : record.title},
                                  {QStringLiteral("description"), description},
                                  {QStringLiteral("hasDescription"), !description.isEmpty()},
                                  {QStringLiteral("checked"), record.id == m_selected}});
    }
    return out;
}

void ProjectChoiceList::toggle(const QString& id)
{
    m_selected = id == m_selected ? QString() : id;
    Q_EMIT rowsChanged();
    Q_EMIT selectionChanged(m_selected);
}

void ProjectChoiceList::componentComplete()
{
    m_complete = true;
    load();
}

void ProjectChoiceList::load()
{
    m_view = QStringLiteral("loading");
    m_error.clear();
    Q_EMIT rowsChanged();
    fireAndForget(fetch(++m_generation));
}

QCoro::Task<> ProjectChoiceList::fetch(quint64 generation)
{
    QPointer<ProjectChoiceList> self(this);
    const bool categories = m_kind == QStringLiteral("categories");
    QList<Record> records;
    QString error;
    try {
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
    if (!self || self->m_generation != generation)
        co_return;
    if (error.isEmpty()) {
        m_records = std::move(records);
        m_view = QStringLiteral("data");
    } else {
        m_view = QStringLiteral("error");
        m_error = (categories ? QStringLiteral("Error loading categories: ") : QStringLiteral("Error loading types: ")) + error;
    }
    Q_EMIT rowsChanged();
}

}  // namespace zarn

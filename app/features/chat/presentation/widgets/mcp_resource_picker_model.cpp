/*
 * Backs a picker list with two vectors: the full resource list taken by the last successful load,
 * and the filtered copy that the view's rows index into. A load awaits a tool re-read on the
 * service, copies the aggregated resources and rebuilds the filtered copy; a query change rebuilds
 * it from the list already held, without calling the service. Both paths end in refilter(), which
 * keeps view resets and count notifications in step with the data.
 */
#include "mcp_resource_picker_model.h"

#include "core/errors/exceptions.h"
#include "core/services/multi_mcp_service.h"
#include "core/services/service_locator.h"
#include "core/utils/fire_and_forget.h"

#include <exception>

namespace zarn {

namespace {

// Turns null by itself when the service it points to is destroyed; service() then falls through to
// the locator.
QPointer<MultiMcpService> g_defaultService;

}  // namespace

McpResourcePickerModel::McpResourcePickerModel(QObject* parent) : QAbstractListModel(parent) {}

McpResourcePickerModel::~McpResourcePickerModel() = default;

int McpResourcePickerModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant McpResourcePickerModel::data(const QModelIndex& index, int role) const
{
    // Also turns away an index of another model or past the last row, so the row below is a valid
    // subscript of m_filtered.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const mcp::McpResource& resource = m_filtered[static_cast<size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return resource.name;
    case UriRole:
        return resource.uri;
    case DescriptionRole:
        return resource.description;
    case MimeTypeRole:
        return resource.mimeType;
    case IconRole:
        return iconForUri(resource.uri);
    default:
        return {};
    }
}

QHash<int, QByteArray> McpResourcePickerModel::roleNames() const
{
    return {{UriRole, "uri"}, {NameRole, "name"}, {DescriptionRole, "description"}, {MimeTypeRole, "mimeType"},
            {IconRole, "iconName"}};
}

QObject* McpResourcePickerModel::serviceObject() const
{
    return m_service;
}

void McpResourcePickerModel::setServiceObject(QObject* service)
{
    // An object of another type casts to null, which clears the model's own service.
    setService(qobject_cast<MultiMcpService*>(service));
}

void McpResourcePickerModel::setService(MultiMcpService* service)
{
    if (service == m_service)
        return;
    // Rows of the earlier service stay until the next load.
    m_service = service;
    Q_EMIT serviceChanged();
}

void McpResourcePickerModel::setDefaultService(MultiMcpService* service)
{
    g_defaultService = service;
}

MultiMcpService& McpResourcePickerModel::service() const
{
    if (m_service)
        return *m_service;
    if (g_defaultService)
        return *g_defaultService;
    return serviceLocator().get<MultiMcpService>();
}

void McpResourcePickerModel::setLoading(bool loading)
{
    // m_loading starts out true, so the first load announces only its end.
    if (loading == m_loading)
        return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

void McpResourcePickerModel::setQuery(const QString& query)
{
    if (query == m_query)
        return;
    m_query = query;
    Q_EMIT queryChanged();
    refilter();
}

QString McpResourcePickerModel::emptyText() const
{
    if (!m_filtered.empty())
        return {};
    // Twelve resources and a query that fits none give kNoMatch; no resources give kNoResources,
    // whatever the query.
    return QString::fromUtf8(m_resources.empty() ? kNoResources : kNoMatch);
}

void McpResourcePickerModel::refilter()
{
    // The reset encloses the swap, so views drop their old indexes. countChanged follows even when
    // the count is the same, because emptyText and totalCount notify through it too.
    beginResetModel();
    m_filtered = filter(m_resources, m_query);
    endResetModel();
    Q_EMIT countChanged();
}

QCoro::Task<> McpResourcePickerModel::loadResources()
{
    QPointer<McpResourcePickerModel> self(this);
    MultiMcpService* service = &this->service();
    // Model and service can each be destroyed during the wait, so both are held weakly and tested
    // afterwards.
    QPointer<MultiMcpService> guard(service);
    setLoading(true);
    QString failure;
    try {
        co_await service->getTools(true);
    } catch (...) {
        failure = exceptionText(std::current_exception());
        if (failure.isEmpty())
            failure = QStringLiteral("unknown error");
    }
    // The sheet may have closed meanwhile.
    if (!self)
        co_return;
    // A failed load leaves the resources and rows of the previous one in place.
    if (!failure.isEmpty()) {
        setLoading(false);
        Q_EMIT loadFailed(QString::fromUtf8(kLoadFailed) + failure);
        co_return;
    }
    // With the service gone, the previous resources are kept and merely filtered again.
    if (guard)
        m_resources = guard->allResources();
    refilter();
    // Comes after refilter(), so a loadingChanged handler already sees the new rows.
    setLoading(false);
}

void McpResourcePickerModel::load()
{
    fireAndForget(loadResources());
}

McpResourceChoice McpResourcePickerModel::resourceAt(int row) const
{
    if (row < 0 || row >= count())
        return {};
    const mcp::McpResource& resource = m_filtered[static_cast<size_t>(row)];
    return {resource.uri, resource.name, resource.description, resource.mimeType};
}

std::vector<mcp::McpResource> McpResourcePickerModel::filter(const std::vector<mcp::McpResource>& resources,
                                                             const QString& query)
{
    if (query.isEmpty())
        return resources;
    std::vector<mcp::McpResource> out;
    for (const mcp::McpResource& resource : resources) {
        if (resource.name.contains(query, Qt::CaseInsensitive) || resource.uri.contains(query, Qt::CaseInsensitive))
            out.push_back(resource);
    }
    return out;
}

QString McpResourcePickerModel::iconForUri(const QString& uri)
{
    // Decided on the URI alone, letter case included, first match wins.
    if (uri.startsWith(QLatin1String("file:")))
        return QStringLiteral("description");
    if (uri.contains(QLatin1String("database")))
        return QStringLiteral("storage");
    if (uri.contains(QLatin1String("image")))
        return QStringLiteral("image");
    return QStringLiteral("article");
}

}  // namespace zarn

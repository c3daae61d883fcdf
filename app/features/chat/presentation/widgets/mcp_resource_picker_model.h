#pragma once

#include "core/mcp/mcp_types.h"

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QCoroTask>
#include <QPointer>
#include <vector>

namespace zarn {

class MultiMcpService;

// The resource picked in the picker; an empty `uri` when none was.
struct McpResourceChoice {
    Q_GADGET
    QML_VALUE_TYPE(mcpResourceChoice)
    Q_PROPERTY(QString uri MEMBER uri)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString description MEMBER description)
    Q_PROPERTY(QString mimeType MEMBER mimeType)
public:
    QString uri;
    QString name;
    QString description;
    QString mimeType;
    bool operator==(const McpResourceChoice&) const = default;
};

// The resources the resource picker offers: the connected servers' aggregated resource list, read
// again on every load, filtered by the search query. One model per opening of the picker; a load
// that ends after the model is gone changes nothing.
class McpResourcePickerModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    // The service to read from; null means the process-wide one (or the one set by setDefaultService).
    Q_PROPERTY(QObject* service READ serviceObject WRITE setServiceObject NOTIFY serviceChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    // Compared as typed, without trimming.
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int totalCount READ totalCount NOTIFY countChanged)
    // The text the sheet shows in place of the list ("" while there is something to show).
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY countChanged)
public:
    enum Role { UriRole = Qt::UserRole + 1, NameRole, DescriptionRole, MimeTypeRole, IconRole };

    explicit McpResourcePickerModel(QObject* parent = nullptr);
    ~McpResourcePickerModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QObject* serviceObject() const;
    void setServiceObject(QObject* service);
    void setService(MultiMcpService* service);
    // The service that models without one of their own use (tests); null restores the process-wide one.
    static void setDefaultService(MultiMcpService* service);

    bool loading() const { return m_loading; }
    QString query() const { return m_query; }
    void setQuery(const QString& query);
    int count() const { return static_cast<int>(m_filtered.size()); }
    int totalCount() const { return static_cast<int>(m_resources.size()); }
    QString emptyText() const;

    // Lists the resources again: every connected server's tools are re-read (which also refreshes
    // what the chat offers the model), then the aggregated resources are taken.
    QCoro::Task<> loadResources();
    Q_INVOKABLE void load();
    // The filtered resource at `row`; an empty one for a bad row.
    Q_INVOKABLE zarn::McpResourceChoice resourceAt(int row) const;

    // Resources whose name or URI holds `query`, letter case aside; all of them for an empty query.
    static std::vector<mcp::McpResource> filter(const std::vector<mcp::McpResource>& resources, const QString& query);
    // The Material icon for a resource, from its URI.
    Q_INVOKABLE static QString iconForUri(const QString& uri);

    static constexpr const char* kNoResources = "No resources found from connected servers";
    static constexpr const char* kNoMatch = "No matching resources";
    static constexpr const char* kLoadFailed = "Failed to load resources: ";

Q_SIGNALS:
    void serviceChanged();
    void loadingChanged();
    void queryChanged();
    void countChanged();
    // A load failed; `message` is the snack bar's text.
    void loadFailed(const QString& message);

private:
    MultiMcpService& service() const;
    void setLoading(bool loading);
    void refilter();

    QPointer<MultiMcpService> m_service;
    bool m_loading = true;
    QString m_query;
    std::vector<mcp::McpResource> m_resources;
    std::vector<mcp::McpResource> m_filtered;
};

}  // namespace zarn

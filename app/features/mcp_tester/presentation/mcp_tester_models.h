#pragma once

#include "core/mcp/mcp_types.h"

#include <QAbstractListModel>
#include <QSortFilterProxyModel>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace zarn {

// The tester's log, one row per line with its colour and weight. Rows are appended as lines come and
// dropped all at once when the log is emptied, so the list view keeps its rows in between.
class McpTesterLogModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The tester's log")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
public:
    enum Role { TextRole = Qt::UserRole + 1, ToneRole, RuleRole };
    using QAbstractListModel::QAbstractListModel;

    void setLines(const QStringList& lines);
    const QStringList& lines() const { return m_lines; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    QStringList m_lines;
};

// The connected server's tools, with the selected one marked.
class McpTesterToolModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The tester's tool list")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
public:
    enum Role { NameRole = Qt::UserRole + 1, DescriptionRole, SelectedRole, SourceRowRole };
    using QAbstractListModel::QAbstractListModel;

    void setTools(const std::vector<mcp::McpTool>& tools);
    void setSelectedName(const QString& name);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    std::vector<mcp::McpTool> m_tools;
    QString m_selected;
};

// The tool list panel's search: a tool matches when its name or description holds the text, case
// ignored; an empty text matches every tool.
class McpToolFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QAbstractItemModel* tools READ sourceModel WRITE setTools NOTIFY toolsChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    explicit McpToolFilterModel(QObject* parent = nullptr);

    void setTools(QAbstractItemModel* tools);
    QString searchText() const { return m_search; }
    void setSearchText(const QString& text);
    int count() const { return rowCount(); }
    // The row of the source model behind a filtered row.
    Q_INVOKABLE int sourceRow(int row) const;

Q_SIGNALS:
    void toolsChanged();
    void searchTextChanged();
    void countChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QString m_search;
};

}  // namespace zarn

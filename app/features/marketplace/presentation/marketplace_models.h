#pragma once

#include "core/models/mcp_marketplace_records.h"

#include <QAbstractListModel>
#include <QSet>
#include <QStringList>
#include <vector>

namespace zarn {

// How the marketplace shows catalogue values.
namespace marketplace_text {
// The shortest decimal form with at least one decimal: 4 → "4.0", 4.25 → "4.25".
QString rating(double rating);
// The address when it is http or https; otherwise empty (the card shows the puzzle piece).
QString iconUrl(const std::optional<QString>& url);
}  // namespace marketplace_text

// A list model whose rows carry ids: an update is applied row by row where it can be.
class IdListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

protected:
    // Brings `current` to `next` row by row, matched by id: rows that went are removed, rows that came
    // are inserted, rows that stay are changed in place; a change of order resets the model.
    template <typename T, typename Id>
    void updateRows(std::vector<T>& current, std::vector<T> next, Id id)
    {
        auto ids = [&](const std::vector<T>& items) {
            QStringList list;
            for (const T& item : items)
                list << id(item);
            return list;
        };
        const QStringList before = ids(current);
        const QStringList after = ids(next);
        QStringList kept;
        for (const QString& key : before)
            if (after.contains(key))
                kept << key;
        QStringList keptAfter;
        for (const QString& key : after)
            if (before.contains(key))
                keptAfter << key;
        if (kept != keptAfter || QSet<QString>(after.begin(), after.end()).size() != after.size()) {
            beginResetModel();
            current = std::move(next);
            endResetModel();
            return;
        }
        // Removals, from the end.
        for (int row = int(current.size()) - 1; row >= 0; --row) {
            if (after.contains(id(current[size_t(row)])))
                continue;
            beginRemoveRows({}, row, row);
            current.erase(current.begin() + row);
            endRemoveRows();
        }
        // Insertions and changes, in the new order.
        for (int row = 0; row < int(next.size()); ++row) {
            if (row < int(current.size()) && id(current[size_t(row)]) == id(next[size_t(row)])) {
                if (!(current[size_t(row)] == next[size_t(row)])) {
                    current[size_t(row)] = next[size_t(row)];
                    Q_EMIT dataChanged(index(row), index(row));
                }
                continue;
            }
            beginInsertRows({}, row, row);
            current.insert(current.begin() + row, next[size_t(row)]);
            endInsertRows();
        }
    }
};

// The catalogue's packages as the Browse grid shows them. Rows are matched by id on every update, so
// the cards of packages that stay keep their delegates.
class MarketplacePackageModel : public IdListModel {
    Q_OBJECT
public:
    enum Role { PackageIdRole = Qt::UserRole + 1, NameRole, DescriptionRole, VersionRole, AuthorRole, IconUrlRole,
                IsVerifiedRole, DownloadCountRole, RatingTextRole };

    using IdListModel::IdListModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setPackages(std::vector<MarketplacePackage> packages);
    const std::vector<MarketplacePackage>& packages() const { return m_packages; }

private:
    std::vector<MarketplacePackage> m_packages;
};

// The shipped and installed servers as the Installed tab shows them, matched by id on update.
class InstalledServerModel : public IdListModel {
    Q_OBJECT
public:
    enum Role { ServerIdRole = Qt::UserRole + 1, NameRole, DescriptionRole, IsBundledRole, IsInstalledRole, NeedsConfigurationRole };

    using IdListModel::IdListModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setServers(std::vector<McpServerDefinition> servers);
    const std::vector<McpServerDefinition>& servers() const { return m_servers; }

private:
    std::vector<McpServerDefinition> m_servers;
};

}  // namespace zarn

#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QtQmlIntegration>

namespace zarn {

// The stored backend accounts as the settings page's rows: the key only in its masked form.
class ZarnAccountListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The accounts come from ApiKeyProvider")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    struct Row {
        QString accountId;
        QString name;
        QString maskedKey;
        bool active = false;
        bool operator==(const Row&) const = default;
    };
    enum Role { AccountIdRole = Qt::UserRole + 1, NameRole, MaskedKeyRole, ActiveRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_rows.size()); }

    // A handful of accounts: a reset when they differ is all a change needs.
    void setRows(QList<Row> rows);
    const QList<Row>& rows() const { return m_rows; }

Q_SIGNALS:
    void countChanged();

private:
    QList<Row> m_rows;
};

}  // namespace zarn

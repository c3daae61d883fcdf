#pragma once

#include <QAbstractListModel>
#include <QtQmlIntegration>
#include <utility>
#include <vector>

namespace zarn {

// The server form's headers or environment variables as chips: the key, and the text the chip shows
// ("key: value", secrets masked).
class KeyValueChipModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The form's chips come from ServerEditor")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { ChipKeyRole = Qt::UserRole + 1, ChipTextRole };
    // Each chip: key, shown text.
    using Chips = std::vector<std::pair<QString, QString>>;

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_chips.size()); }

    // A form holds a handful of entries: a reset when they differ is all a change needs.
    void setChips(Chips chips);
    const Chips& chips() const { return m_chips; }

Q_SIGNALS:
    void countChanged();

private:
    Chips m_chips;
};

}  // namespace zarn

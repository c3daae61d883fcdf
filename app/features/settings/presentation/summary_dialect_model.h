#pragma once

#include "features/chat/domain/entities/summary_dialect.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQmlIntegration>

namespace zarn {

// Summary dialects as the settings page's rows (absent optional texts as empty text).
class SummaryDialectModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The dialects come from SummarySettingsPage")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        DialectIdRole = Qt::UserRole + 1,
        NameRole,
        PromptTemplateRole,
        DescriptionRole,
        ScriptHintRole,
        CulturalContextRole,
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_dialects.size()); }

    // A handful of dialects: a reset when they differ is all a change needs.
    void setDialects(QList<SummaryDialect> dialects);
    const QList<SummaryDialect>& dialects() const { return m_dialects; }

Q_SIGNALS:
    void countChanged();

private:
    QList<SummaryDialect> m_dialects;
};

}  // namespace zarn

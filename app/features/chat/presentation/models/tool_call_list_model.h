#pragma once

#include "tool_call_row.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQmlIntegration>

namespace zarn {

// The tool calls of one message for its cards, one row per call in order. A new list changes the
// rows in place by position, so a card stays (expanded, say) while newer versions of its call arrive.
class ToolCallListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A message entry has its tool calls")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
public:
    enum Role {
        CallRole = Qt::UserRole + 1,  // "call": the ToolCallRow
    };

    using QAbstractListModel::QAbstractListModel;

    const QList<ToolCallRow>& calls() const { return m_calls; }
    void setCalls(const QList<ToolCallRow>& calls);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    QList<ToolCallRow> m_calls;
};

}  // namespace zarn

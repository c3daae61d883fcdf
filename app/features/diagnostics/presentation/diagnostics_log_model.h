#pragma once

#include <QAbstractListModel>
#include <QQmlEngine>
#include <QStringList>

namespace zarn {

// The diagnostics page's log: entries only ever appended, or all cleared at once, so the view's rows
// survive every change. Role "line": the entry's text (it may hold line breaks).
class DiagnosticsLogModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The log belongs to its page's controller")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
public:
    enum Role { LineRole = Qt::UserRole + 1 };

    explicit DiagnosticsLogModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_lines.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override { return {{LineRole, "line"}}; }

    const QStringList& lines() const { return m_lines; }
    void append(const QStringList& lines);
    void clear();

Q_SIGNALS:
    void countChanged();

private:
    QStringList m_lines;
};

}  // namespace zarn

#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QtQmlIntegration>

namespace zarn {

// The prompt dialog's argument fields, as the prompt's server listed them.
class PromptArgumentModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The prompt's arguments come from PromptExecutionController")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    struct Argument {
        QString name;
        QString description;
        bool required = false;
        // A field for longer text (several lines).
        bool multiline = false;
        bool operator==(const Argument&) const = default;
    };
    enum Role { ArgumentNameRole = Qt::UserRole + 1, ArgumentDescriptionRole, IsRequiredRole, MultilineRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_arguments.size()); }

    // A new prompt: its fields anew.
    void setArguments(QList<Argument> arguments);
    const QList<Argument>& arguments() const { return m_arguments; }

Q_SIGNALS:
    void countChanged();

private:
    QList<Argument> m_arguments;
};

}  // namespace zarn

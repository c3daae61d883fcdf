#pragma once

#include "core/models/mcp_configuration.h"
#include "multi_mcp_notifier.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QPointer>
#include <QQmlEngine>

namespace zarn {



// The "Secure Inputs" card: one row per declared input, in the configuration's order, with the text
// its field shows. Rows are matched by input id across state changes.
//
// A row's text is what the user typed: it is replaced only when that input's stored value itself
// changes (a save, a new configuration), not by any other state change, and Save stores it.
class SecureInputListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(zarn::MultiMcpNotifier* provider READ provider WRITE setProvider NOTIFY providerChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // What the card says when there is no input.
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY emptyTextChanged)

public:
    enum Role {
        InputIdRole = Qt::UserRole + 1, InputTypeRole, DescriptionRole, PasswordRole, FieldTextRole, EditedRole,
        RequiredRole, RequiredByRole
    };
    struct Row {
        McpInputConfig input;
        QString stored;  // "" when no value is stored
        QString text;
        // The servers that reference the input while its value is missing or empty.
        QStringList requiredBy;
        bool edited() const { return text != stored; }
    };

    explicit SecureInputListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    MultiMcpNotifier* provider() const { return m_provider; }
    void setProvider(MultiMcpNotifier* provider);
    int count() const { return int(m_rows.size()); }
    QString emptyText() const;
    const std::vector<Row>& rows() const { return m_rows; }

    // The field's text after an edit.
    Q_INVOKABLE void edit(const QString& id, const QString& text);
    // Enter or the save button: stores the row's text (also when unedited).
    Q_INVOKABLE void save(const QString& id);
    // The same, awaited: false when there is no such row or the store failed (the page's banner says why).
    QCoro::Task<bool> saveInput(QString id);

Q_SIGNALS:
    void providerChanged();
    void countChanged();
    void emptyTextChanged();
    // "<id> saved", once the value is stored.
    void saved(const QString& message);

private:
    void sync();
    int indexOf(const QString& id) const;

    QPointer<MultiMcpNotifier> m_provider;
    QMetaObject::Connection m_providerConnection;
    std::vector<Row> m_rows;
    QString m_emptyText;
};

}  // namespace zarn

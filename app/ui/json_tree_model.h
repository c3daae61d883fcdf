#pragma once

// The editor's tree: one row per object member or array element of a JSON document, in document
// order. A top-level scalar is one row without a key. Edits change the tree at once and are reported
// as one `documentEdited` once no further edit has come for `editDelay` milliseconds.

#include "core/json.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QTimer>
#include <QtQmlIntegration>

#include <memory>
#include <vector>

namespace zarn {

class JsonTreeModel : public QAbstractItemModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by JsonEditorController")
    Q_PROPERTY(int editDelay READ editDelay WRITE setEditDelay NOTIFY editDelayChanged)

public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        ValueRole,
        KindRole,
        NodeIdRole,
        KeyEditableRole,
        ValueEditableRole,
        StartsExpandedRole,
    };
    Q_ENUM(Role)

    explicit JsonTreeModel(QObject* parent = nullptr);
    ~JsonTreeModel() override;

    // Replaces the whole tree; an edit not yet reported is dropped.
    void setDocument(const Json& document);
    Json document() const;

    int editDelay() const { return m_debounce.interval(); }
    void setEditDelay(int ms);
    // Reports an edit still waiting for its pause at once (before the caller reads the text).
    void flushEdits();

    // Scalars only. A string stays a string; any other scalar takes the text as JSON ("12", "true",
    // "null", "\"x\"") and becomes a string when the text is not a JSON scalar.
    Q_INVOKABLE bool setValueText(int nodeId, const QString& text);
    // Object members only; an empty key or one the object already has is refused.
    Q_INVOKABLE bool renameKey(int nodeId, const QString& key);
    Q_INVOKABLE bool removeNode(int nodeId);
    // Whether the row starts unfolded: the top-level members "servers" and "inputs".
    Q_INVOKABLE bool startsExpandedAt(const QModelIndex& index) const
    {
        return data(index, StartsExpandedRole).toBool();
    }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void documentEdited();
    void editDelayChanged();

private:
    struct Node;
    Node* nodeOf(const QModelIndex& index) const;
    Node* byId(int id) const { return m_byId.value(id, nullptr); }
    QModelIndex indexOf(const Node* node) const;
    std::unique_ptr<Node> build(const Json& value, Node* parent, const QString& key);
    void forget(const Node* node);
    void renumber(Node* container);
    Json toJson(const Node& node) const;
    void edited();

    std::unique_ptr<Node> m_root;
    QHash<int, Node*> m_byId;
    int m_nextId = 1;
    QTimer m_debounce;
};

}  // namespace zarn

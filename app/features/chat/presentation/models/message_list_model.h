#pragma once

#include "features/chat/domain/entities/message_entity.h"
#include "message_entry.h"
#include "tool_call_row.h"

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>

namespace zarn {

// The conversation as the message list view sees it. The chat state holder hands it every new list
// of messages (`setMessages`); the model diffs the list by message id, so a reply that grows while it
// streams changes one row in place (dataChanged with only the roles that changed) and the view keeps
// that row's delegate with its state: entrance animation, expanded tool cards, text selection.
// Removed ids remove their rows, new ids insert rows where they stand, reordered ids move rows.
// Each row also has its message as a MessageEntry (role "message", made when first asked for),
// updated in place with the row: a bubble bound to it receives a streamed piece without the text
// passing through the script engine.
class MessageListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
    // The conversation-wide flags of the chat state the view shows.
    Q_PROPERTY(bool isStreaming READ isStreaming WRITE setStreaming NOTIFY isStreamingChanged)
    Q_PROPERTY(bool isGeneratingSummary READ isGeneratingSummary WRITE setGeneratingSummary NOTIFY
                   isGeneratingSummaryChanged)

public:
    enum Role {
        MessageIdRole = Qt::UserRole + 1,
        RoleRole,         // "user", "assistant", "system", "tool", "summary"
        ContentRole,
        TimestampRole,    // QDateTime, local
        ErrorRole,        // text; empty without an error
        HasErrorRole,
        IsStreamingRole,
        ToolCallsRole,    // QList<ToolCallRow>
        ToolCallCountRole,
        EntryRole,  // MessageEntry*, the same object while a view holds it
    };
    Q_ENUM(Role)

    explicit MessageListModel(QObject* parent = nullptr);
    ~MessageListModel() override;

    const QList<MessageEntity>& messages() const { return m_messages; }
    void setMessages(const QList<MessageEntity>& messages);
    // Row by row, for a holder that knows what changed: no walk over the whole list, so a streamed
    // piece costs the same in a long conversation as in a short one.
    void appendMessage(const MessageEntity& message);
    // The message at this row becomes `message` (same id); only the roles that changed are signalled.
    void replaceMessage(int row, const MessageEntity& message);
    void clear();

    // The same from QML (tests, galleries): a list of {id, role, content, timestamp, error,
    // isStreaming, toolCalls: [{name, arguments (object), result, error, isExecuting}]}.
    Q_INVOKABLE void setMessagesFromVariant(const QVariantList& messages);
    Q_INVOKABLE int indexOfId(const QString& id) const;
    // One call as a card shows it, from a map as setMessagesFromVariant takes it (tests, galleries).
    Q_INVOKABLE zarn::ToolCallRow toolCallFromVariant(const QVariantMap& call) const;

    bool isStreaming() const { return m_isStreaming; }
    void setStreaming(bool streaming);
    bool isGeneratingSummary() const { return m_isGeneratingSummary; }
    void setGeneratingSummary(bool generating);

    static MessageEntity fromVariant(const QVariantMap& map);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();
    void isStreamingChanged();
    void isGeneratingSummaryChanged();

private:
    static QList<int> changedRoles(const MessageEntity& before, const MessageEntity& after);
    MessageEntry* entry(int row) const;
    // The row's message changes; its entry, if made, follows.
    void assign(qsizetype row, const MessageEntity& message);
    void dropEntry(qsizetype row);
    void finishRemoval();

    QList<MessageEntity> m_messages;
    // Parallel to m_messages; null until a view asks for the row's entry. The model owns the entries
    // of its rows (a script engine's garbage collection does not see a delegate's reference as one
    // that keeps an entry alive); a removed row's entry goes to the engine that saw it.
    mutable QList<QPointer<MessageEntry>> m_entries;
    QList<QPointer<MessageEntry>> m_dropped;
    bool m_isStreaming = false;
    bool m_isGeneratingSummary = false;
};

}  // namespace zarn

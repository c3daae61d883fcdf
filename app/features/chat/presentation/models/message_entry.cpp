/*
 * Stores the displayed fields of one message and signals a field only when its value really
 * differs. setMessage spreads an entity over the single setters, and each setter stores before it
 * emits, so a handler reads the new value. Tool calls end in the row model, and the entity list
 * they were converted from is remembered so that an unchanged list skips the conversion.
 */
#include "message_entry.h"

#include "message_list_model.h"

namespace zarn {

MessageEntry::MessageEntry(QObject* parent)
    : QObject(parent), m_toolCallModel(new ToolCallListModel(this))
{
}

void MessageEntry::setMessage(const MessageEntity& message)
{
    setMessageId(message.id());
    setRole(messageRoleName(message.role()));
    setContent(message.content());
    setTimestamp(message.timestamp());
    // An error with empty text still counts: the text stays empty while hasError turns true.
    setError(message.error().value_or(QString()));
    setHasError(message.error().has_value());
    setStreaming(message.isStreaming());
    if (!m_toolCallsFromEntities || message.toolCalls() != m_toolCallEntities) {
        // setToolCalls clears m_toolCallsFromEntities, so the flag can only be set after this
        // call.
        setToolCalls(ToolCallRow::from(message.toolCalls()));
        m_toolCallEntities = message.toolCalls();
        m_toolCallsFromEntities = true;
    }
}

void MessageEntry::setMessageId(const QString& id)
{
    if (id == m_messageId)
        return;
    m_messageId = id;
    Q_EMIT messageIdChanged();
}

void MessageEntry::setRole(const QString& role)
{
    if (role == m_role)
        return;
    m_role = role;
    Q_EMIT roleChanged();
}

void MessageEntry::setContent(const QString& content)
{
    // A streamed piece: the same text with more at its end. Sharing the text makes the next
    // comparison a pointer test.
    if (content.isSharedWith(m_content) || content == m_content)
        return;
    // Read before the text is replaced: "" to "Hel" emits both signals, "Hel" to "Hello" only
    // contentChanged.
    const bool had = hasContent();
    m_content = content;
    Q_EMIT contentChanged();
    if (had != hasContent())
        Q_EMIT hasContentChanged();
}

void MessageEntry::setTimestamp(const QDateTime& timestamp)
{
    if (timestamp == m_timestamp)
        return;
    m_timestamp = timestamp;
    Q_EMIT timestampChanged();
}

void MessageEntry::setError(const QString& error)
{
    if (error == m_error)
        return;
    m_error = error;
    Q_EMIT errorChanged();
}

void MessageEntry::setHasError(bool hasError)
{
    if (hasError == m_hasError)
        return;
    m_hasError = hasError;
    Q_EMIT hasErrorChanged();
}

void MessageEntry::setStreaming(bool streaming)
{
    if (streaming == m_isStreaming)
        return;
    m_isStreaming = streaming;
    Q_EMIT isStreamingChanged();
}

void MessageEntry::setToolCalls(const QList<ToolCallRow>& calls)
{
    // Rows given directly need not match m_toolCallEntities, so the next setMessage has to convert
    // its calls again.
    m_toolCallsFromEntities = false;
    if (calls == m_toolCallModel->calls())
        return;
    m_toolCallModel->setCalls(calls);
    Q_EMIT toolCallsChanged();
}

void MessageEntry::setToolCallsFromVariant(const QVariantList& calls)
{
    const QVariantMap message{{QStringLiteral("toolCalls"), calls}};
    setToolCalls(ToolCallRow::from(MessageListModel::fromVariant(message).toolCalls()));
}

}  // namespace zarn

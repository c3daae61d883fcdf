#pragma once

#include "features/chat/domain/entities/message_entity.h"
#include "tool_call_list_model.h"
#include "tool_call_row.h"

#include <QtQml/qqmlregistration.h>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QList>
#include <QVariantList>

namespace zarn {

// One message as a message bubble shows it, one object per row of a MessageListModel. The model
// updates it in place, and each field signals only its own change: a streamed piece changes
// `content` alone, and `hasContent` only when the text stops being empty. The text stays in C++ on
// its way to the bubble's Markdown, so a piece costs no copy of the whole reply into the script
// engine. Creatable, so that a view or test can show a message of its own.
class MessageEntry : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString messageId READ messageId WRITE setMessageId NOTIFY messageIdChanged)
    // "user", "assistant", "system", "tool", "summary"
    Q_PROPERTY(QString role READ role WRITE setRole NOTIFY roleChanged)
    Q_PROPERTY(QString content READ content WRITE setContent NOTIFY contentChanged)
    Q_PROPERTY(bool hasContent READ hasContent NOTIFY hasContentChanged)
    Q_PROPERTY(QDateTime timestamp READ timestamp WRITE setTimestamp NOTIFY timestampChanged)
    // Empty without an error.
    Q_PROPERTY(QString error READ error WRITE setError NOTIFY errorChanged)
    Q_PROPERTY(bool hasError READ hasError WRITE setHasError NOTIFY hasErrorChanged)
    Q_PROPERTY(bool isStreaming READ isStreaming WRITE setStreaming NOTIFY isStreamingChanged)
    // As MessageListModel's toolCalls role.
    Q_PROPERTY(QList<zarn::ToolCallRow> toolCalls READ toolCalls NOTIFY toolCallsChanged)
    // The same calls for the cards, changed in place.
    Q_PROPERTY(zarn::ToolCallListModel* toolCallModel READ toolCallModel CONSTANT)

public:
    explicit MessageEntry(QObject* parent = nullptr);

    // Takes the fields of `message`; each changed field signals once.
    void setMessage(const MessageEntity& message);

    QString messageId() const { return m_messageId; }
    void setMessageId(const QString& id);
    QString role() const { return m_role; }
    void setRole(const QString& role);
    QString content() const { return m_content; }
    void setContent(const QString& content);
    bool hasContent() const { return !m_content.isEmpty(); }
    QDateTime timestamp() const { return m_timestamp; }
    void setTimestamp(const QDateTime& timestamp);
    QString error() const { return m_error; }
    void setError(const QString& error);
    bool hasError() const { return m_hasError; }
    void setHasError(bool hasError);
    bool isStreaming() const { return m_isStreaming; }
    void setStreaming(bool streaming);
    QList<ToolCallRow> toolCalls() const { return m_toolCallModel->calls(); }
    ToolCallListModel* toolCallModel() const { return m_toolCallModel; }
    void setToolCalls(const QList<ToolCallRow>& calls);
    // For a view or test that shows a message of its own: the calls as
    // MessageListModel.setMessagesFromVariant takes them ({name, arguments (object), result, error, isExecuting}).
    Q_INVOKABLE void setToolCallsFromVariant(const QVariantList& calls);

Q_SIGNALS:
    void messageIdChanged();
    void roleChanged();
    void contentChanged();
    void hasContentChanged();
    void timestampChanged();
    void errorChanged();
    void hasErrorChanged();
    void isStreamingChanged();
    void toolCallsChanged();

private:
    QString m_messageId;
    QString m_role = QStringLiteral("user");
    QString m_content;
    QDateTime m_timestamp = QDateTime::currentDateTime();
    QString m_error;
    bool m_hasError = false;
    bool m_isStreaming = false;
    ToolCallListModel* m_toolCallModel;
    // The tool calls the rows were made from: unchanged calls are not converted again.
    QList<ToolCallEntity> m_toolCallEntities;
    bool m_toolCallsFromEntities = false;
};

}  // namespace zarn

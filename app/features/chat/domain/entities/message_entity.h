#pragma once

#include "core/json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace zarn {

// The roles of a chat message, in this order.
enum class MessageRole { User, Assistant, System, Tool, Summary };

// "user", "assistant", ... (the names the views use); messageRoleFromName gives nullopt for others.
QString messageRoleName(MessageRole role);
std::optional<MessageRole> messageRoleFromName(const QString& name);

// One tool call of a model reply (immutable).
struct ToolCallEntity {
    QString name;
    Json arguments = Json::object();  // text keys to JSON values, in the model's order
    std::optional<QString> result;
    std::optional<QString> error;
    bool isExecuting = false;
    bool operator==(const ToolCallEntity&) const = default;
};

// One chat message (immutable). `id` is unique within the conversation; `content` grows while the
// reply streams.
struct MessageEntity {
    QString id;
    QString content;
    MessageRole role = MessageRole::User;
    QDateTime timestamp;
    std::optional<QString> error;
    bool isStreaming = false;
    QList<ToolCallEntity> toolCalls;
    bool operator==(const MessageEntity&) const = default;
};

}  // namespace zarn

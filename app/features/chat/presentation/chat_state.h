#pragma once

#include "features/chat/domain/entities/message_entity.h"
#include "features/chat/domain/entities/summary_settings_entity.h"

#include <QList>
#include <QString>
#include <optional>

namespace zarn {

// The conversation the chat screen shows, replaced whole on every change.
struct ChatState {
    QList<MessageEntity> messages;  // oldest first; new messages are appended
    // True from a send until its final answer has arrived (tools running included), so no second
    // message can be sent into the middle of an exchange.
    bool isStreaming = false;
    std::optional<QString> error;  // message of the last failed reply
    AIProvider provider = AIProvider::gemini;
    std::optional<QString> currentConversationId;  // made at the first save
    SummarySettingsEntity summarySettings;
    bool isGeneratingSummary = false;
    std::optional<QString> summaryGeneratingForMessageId;

    bool operator==(const ChatState&) const = default;
};

}  // namespace zarn

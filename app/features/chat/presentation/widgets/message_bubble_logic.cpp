#include "message_bubble_logic.h"

namespace zarn {

MessageBubbleLogic::Presentation MessageBubbleLogic::presentation(const QString& content, bool isToolMessage,
                                                                  bool showToolCalls, bool hasError, bool isStreaming)
{
    if (isToolMessage) {
        return Presentation::ToolStrip;
    }
    if (content.isEmpty() && !showToolCalls && !hasError && !isStreaming) {
        return Presentation::Hidden;
    }
    return Presentation::Bubble;
}

QString MessageBubbleLogic::longMessageStart(const QString& content)
{
    if (!isLongMessage(content))
        return content;
    qsizetype end = kLongMessageLimit;
    if (content.at(end - 1).isHighSurrogate())
        --end;
    return content.left(end) + QChar(0x2026);
}

}  // namespace zarn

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

}  // namespace zarn

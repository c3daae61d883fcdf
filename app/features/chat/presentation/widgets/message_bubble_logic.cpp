/*
 * Chooses how a message bubble appears from a few flags and shortens overlong text; the results
 * depend on the arguments alone.
 */
#include "message_bubble_logic.h"

namespace zarn {

MessageBubbleLogic::Presentation MessageBubbleLogic::presentation(const QString& content, bool isToolMessage,
                                                                  bool showToolCalls, bool hasError, bool isStreaming)
{
    return presentation(!content.isEmpty(), isToolMessage, showToolCalls, hasError, isStreaming);
}

MessageBubbleLogic::Presentation MessageBubbleLogic::presentation(bool hasContent, bool isToolMessage, bool showToolCalls,
                                                                  bool hasError, bool isStreaming)
{
    if (isToolMessage) {
        return Presentation::ToolStrip;
    }
    if (!hasContent && !showToolCalls && !hasError && !isStreaming) {
        return Presentation::Hidden;
    }
    return Presentation::Bubble;
}

QString MessageBubbleLogic::longMessageStart(const QString& content)
{
    if (!isLongMessage(content))
        return content;
    qsizetype end = kLongMessageLimit;
    // Index 3999 holds the last unit to be kept. If it is the first half of a pair, the second
    // half sits at 4000, so the cut moves back to 3999 units and leaves out the whole pair.
    if (content.at(end - 1).isHighSurrogate())
        --end;
    return content.left(end) + QChar(0x2026);
}

}  // namespace zarn

#pragma once

#include <QString>

namespace zarn {

// What a message bubble decides apart from drawing itself.
class MessageBubbleLogic {
public:
    enum class Presentation {
        Hidden,     // nothing at all: no content, no cards, no error, not streaming, not a tool message
        ToolStrip,  // a tool message: one dimmed line, whatever its content and the debug mode
        Bubble,     // the animated bubble
    };

    // `showToolCalls`: debug mode is on and the message has tool calls. An empty content is zero
    // characters; a text of blanks is content.
    static Presentation presentation(const QString& content, bool isToolMessage, bool showToolCalls, bool hasError,
                                     bool isStreaming);
    static Presentation presentation(bool hasContent, bool isToolMessage, bool showToolCalls, bool hasError,
                                     bool isStreaming);

    // The entrance animation of the bubble at `index` in the conversation: started after 50 ms per
    // step of the index and running 300 ms plus 50 ms per step, without an upper bound.
    static int entranceDelayMs(int index) { return 50 * index; }
    static int entranceDurationMs(int index) { return 300 + 50 * index; }

    // Read-aloud and Smart Read are offered on messages other than the user's that have content.
    static bool offersReadOut(bool isUserMessage, const QString& content) { return !isUserMessage && !content.isEmpty(); }

    // The start of a message as the read-out log lines quote it: its first 50 characters.
    static QString logPreview(const QString& content) { return content.left(50); }

    // A user message longer than this shows only its start until the user asks for all of it: laying
    // out a pasted 200 KB log takes seconds of the interface thread (and its request would wait).
    static constexpr qsizetype kLongMessageLimit = 4000;
    static bool isLongMessage(const QString& content) { return content.size() > kLongMessageLimit; }
    // The shown start of a long message: its first kLongMessageLimit characters, never ending inside a
    // character that takes two (a surrogate pair), followed by an ellipsis; a short message whole.
    static QString longMessageStart(const QString& content);
};

}  // namespace zarn

/*
 * Gives QML plain static calls over MessageTimeFormat and MessageBubbleLogic, and adds access to
 * the clipboard and the log. It keeps no state between calls; its own part is converting
 * timestamps to local time and enum values to strings.
 */
#include "chat_view_helpers.h"

#include "core/logging/logger_service.h"
#include "core/services/service_locator.h"
#include "message_bubble_logic.h"
#include "message_time_format.h"

#include <QClipboard>
#include <QGuiApplication>

namespace zarn {

// Converts to the user's time zone before formatting, which can also move the day: 23:30 UTC is
// 01:30 on the next day at UTC+2.
QString ChatViewHelpers::messageTime(const QDateTime& timestamp)
{
    return MessageTimeFormat::messageTime(timestamp.toLocalTime());
}

QString ChatViewHelpers::summaryTime(const QDateTime& timestamp)
{
    return MessageTimeFormat::summaryTime(timestamp.toLocalTime());
}

QString ChatViewHelpers::presentation(bool hasContent, bool isToolMessage, bool showToolCalls, bool hasError,
                                      bool isStreaming)
{
    switch (MessageBubbleLogic::presentation(hasContent, isToolMessage, showToolCalls, hasError, isStreaming)) {
    case MessageBubbleLogic::Presentation::Hidden:
        return QStringLiteral("hidden");
    case MessageBubbleLogic::Presentation::ToolStrip:
        return QStringLiteral("toolStrip");
    // Leaves the switch for the last return, so a value without a case of its own would show as a
    // bubble and not hide the message.
    case MessageBubbleLogic::Presentation::Bubble:
        break;
    }
    return QStringLiteral("bubble");
}

int ChatViewHelpers::entranceDelayMs(int index) { return MessageBubbleLogic::entranceDelayMs(index); }

int ChatViewHelpers::entranceDurationMs(int index) { return MessageBubbleLogic::entranceDurationMs(index); }

bool ChatViewHelpers::offersReadOut(bool isUserMessage, const QString& content)
{
    return MessageBubbleLogic::offersReadOut(isUserMessage, content);
}

QString ChatViewHelpers::logPreview(const QString& content) { return MessageBubbleLogic::logPreview(content); }

bool ChatViewHelpers::isLongMessage(const QString& content) { return MessageBubbleLogic::isLongMessage(content); }

QString ChatViewHelpers::longMessageStart(const QString& content) { return MessageBubbleLogic::longMessageStart(content); }

void ChatViewHelpers::copyText(const QString& text)
{
    // The clipboard needs a QGuiApplication. With a plain QCoreApplication, or none at all, the
    // cast gives null and nothing is copied.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        app->clipboard()->setText(text);
}

void ChatViewHelpers::log(const QString& level, const QString& message)
{
    LoggerService& logger = serviceLocator().get<LoggerService>();
    // Messages that arrive before the logger is initialised are dropped, not queued.
    if (!logger.isInitialized())
        return;
    // Level names must match exactly; "Error" or an unknown name is still logged, but as info.
    if (level == QLatin1String("debug"))
        logger.debug(message);
    else if (level == QLatin1String("warning"))
        logger.warning(message);
    else if (level == QLatin1String("error"))
        logger.error(message);
    else
        logger.info(message);
}

}  // namespace zarn

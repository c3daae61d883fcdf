#pragma once

#include <QtQml/qqmlregistration.h>
#include <QDateTime>
#include <QObject>
#include <QString>

namespace zarn {

// The chat views' C++ helpers as one QML singleton (`ChatViewHelpers`): relative times, the
// bubble's presentation and entrance timing, the clipboard and the log.
class ChatViewHelpers : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    Q_INVOKABLE static QString messageTime(const QDateTime& timestamp);
    Q_INVOKABLE static QString summaryTime(const QDateTime& timestamp);
    // "hidden", "toolStrip" or "bubble". Takes whether there is content, not the content itself: a
    // binding that reads a streaming text is evaluated again on every piece.
    Q_INVOKABLE static QString presentation(bool hasContent, bool isToolMessage, bool showToolCalls, bool hasError,
                                            bool isStreaming);
    Q_INVOKABLE static int entranceDelayMs(int index);
    Q_INVOKABLE static int entranceDurationMs(int index);
    Q_INVOKABLE static bool offersReadOut(bool isUserMessage, const QString& content);
    Q_INVOKABLE static QString logPreview(const QString& content);
    // A user message too long to lay out at once, and the start of it that is shown.
    Q_INVOKABLE static bool isLongMessage(const QString& content);
    Q_INVOKABLE static QString longMessageStart(const QString& content);
    // Plain text on the system clipboard.
    Q_INVOKABLE static void copyText(const QString& text);
    // Through LoggerService when it is running ("debug", "info", "warning", "error").
    Q_INVOKABLE static void log(const QString& level, const QString& message);
};

}  // namespace zarn

#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <optional>

namespace zarn {

// The text forms of the debug panel: the API key preview, the history rows and the counts.
// Only the preview ever sees a key, and it gives back at most its last four characters.
namespace debug_info {

inline constexpr int kPreviewLength = 100;

// "NOT SET" without a key (or an empty one), "INVALID" for 8 characters or fewer, else "••••"
// followed by the last four characters.
QString keyPreview(const std::optional<QString>& key);
// "#" + index + " " + the role's name in capitals: "#0 USER".
QString badgeText(int index, const QString& roleName);
// "user", "assistant" or "other": which colour the row's badge and border take.
QString badgeKind(const QString& roleName);
// True when nothing but white space is left.
bool isEmptyContent(const QString& content);
// The content whole up to 100 characters, else its first 100 followed by "...".
QString historyPreview(const QString& content);
// "Length: " + characters + " chars" (white space counts).
QString lengthText(const QString& content);
// "N messages", also for one.
QString messageCountText(int count);

}  // namespace debug_info

// The same forms for QML (singleton `DebugInfoFormat`).
class DebugInfoFormat : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    Q_INVOKABLE static QString badgeText(int index, const QString& roleName) { return debug_info::badgeText(index, roleName); }
    Q_INVOKABLE static QString badgeKind(const QString& roleName) { return debug_info::badgeKind(roleName); }
    Q_INVOKABLE static bool isEmptyContent(const QString& content) { return debug_info::isEmptyContent(content); }
    Q_INVOKABLE static QString historyPreview(const QString& content) { return debug_info::historyPreview(content); }
    Q_INVOKABLE static QString lengthText(const QString& content) { return debug_info::lengthText(content); }
    Q_INVOKABLE static QString messageCountText(int count) { return debug_info::messageCountText(count); }
};

}  // namespace zarn

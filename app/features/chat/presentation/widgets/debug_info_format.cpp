/*
 * Stateless text helpers for the debug panel; sizes are QString sizes in UTF-16 units, so most
 * emoji count as two characters.
 */
#include "debug_info_format.h"

namespace zarn::debug_info {

QString keyPreview(const std::optional<QString>& key)
{
    if (!key || key->isEmpty())
        return QStringLiteral("NOT SET");
    // Four characters of an eight-character key would reveal half of it. From nine on the end is
    // shown: "abcdefghi" becomes "••••fghi".
    if (key->size() <= 8)
        return QStringLiteral("INVALID");
    return QStringLiteral("••••") + key->right(4);
}

QString badgeText(int index, const QString& roleName)
{
    return QLatin1Char('#') + QString::number(index) + QLatin1Char(' ') + roleName.toUpper();
}

QString badgeKind(const QString& roleName)
{
    // Case matters here: "User" gives "other".
    if (roleName == QLatin1String("user") || roleName == QLatin1String("assistant"))
        return roleName;
    return QStringLiteral("other");
}

bool isEmptyContent(const QString& content) { return content.trimmed().isEmpty(); }

QString historyPreview(const QString& content)
{
    if (content.size() <= kPreviewLength)
        return content;
    // 101 ordinary characters become 100 plus "...". If the unit at index 99 opens a surrogate
    // pair, only 99 are kept.
    int cut = kPreviewLength;
    // Never end the preview on half of a surrogate pair (an emoji would turn into a box).
    if (content.at(cut - 1).isHighSurrogate())
        --cut;
    return content.left(cut) + QStringLiteral("...");
}

QString lengthText(const QString& content)
{
    return QStringLiteral("Length: ") + QString::number(content.size()) + QStringLiteral(" chars");
}

QString messageCountText(int count) { return QString::number(count) + QStringLiteral(" messages"); }

}  // namespace zarn::debug_info

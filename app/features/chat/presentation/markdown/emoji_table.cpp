/*
 * Turns :name: codes in text into emoji through a binary search of a static table. One pass runs
 * left to right over the text, hands each candidate name to the lookup and copies whatever is not
 * replaced. Nothing is kept between calls.
 */
#include "emoji_table.h"

#include <QByteArray>
#include <algorithm>
#include <cstring>

namespace zarn {

QString EmojiTable::lookup(const QString& name)
{
    const QByteArray key = name.toUtf8();
    const auto* begin = emoji_data::kEntries;
    const auto* end = emoji_data::kEntries + emoji_data::kEntryCount;
    // kEntries must be sorted by name in strcmp byte order, or the search can miss names that are
    // present.
    const auto* found = std::lower_bound(begin, end, key, [](const emoji_data::EmojiEntry& entry, const QByteArray& k) {
        return std::strcmp(entry.name, k.constData()) < 0;
    });
    // An absent name lands on the next larger entry or on the end, so equality still has to be
    // tested.
    if (found == end || key != found->name) {
        return {};
    }
    return QString::fromUtf8(found->emoji);
}

static bool isShortcodeChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_' || u == u'+' || u == u'-';
}

QString EmojiTable::replaceShortcodes(const QString& text)
{
    if (!text.contains(u':')) {
        return text;
    }
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        if (text[i] == u':') {
            qsizetype j = i + 1;
            while (j < n && isShortcodeChar(text[j])) {
                ++j;
            }
            if (j < n && j > i + 1 && text[j] == u':') {
                const QString emoji = lookup(text.mid(i + 1, j - i - 1));
                if (!emoji.isEmpty()) {
                    out += emoji;
                    i = j + 1;
                    continue;
                }
                // Not a known name: keep the text up to the closing colon, which may open the next code.
                out += text.mid(i, j - i);
                // In "a:b:rocket:" the name "b" is unknown, so ":b" is copied and the scan resumes
                // at index 3, where ":rocket:" is tried.
                i = j;
                continue;
            }
        }
        out += text[i];
        ++i;
    }
    return out;
}

}  // namespace zarn

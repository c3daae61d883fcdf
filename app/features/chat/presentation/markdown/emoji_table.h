#pragma once

#include <QString>
#include <cstddef>

namespace zarn {

namespace emoji_data {
struct EmojiEntry {
    const char* name;
    const char* emoji;
};
extern const EmojiEntry kEntries[];
extern const std::size_t kEntryCount;
}  // namespace emoji_data

// GitHub's emoji shortcodes (the names between colons, as in :rocket:).
class EmojiTable {
public:
    // The emoji for a shortcode name, or an empty text when GitHub's table lacks the name.
    static QString lookup(const QString& name);
    static std::size_t size() { return emoji_data::kEntryCount; }
    // Replaces every :name: whose name matches [a-z0-9_+-]+ and is in the table; anything else stays as typed.
    static QString replaceShortcodes(const QString& text);
};

}  // namespace zarn

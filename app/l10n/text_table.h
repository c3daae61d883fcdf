#pragma once

#include <QHash>
#include <QString>

namespace zarn {

// A feature's own texts in English, French and Arabic, by key.
struct TextRow {
    const char* en;
    const char* fr;
    const char* ar;
};

using TextTable = QHash<QString, TextRow>;

// The row's text in the locale's language (English for any other); an unknown key reads as itself.
inline QString lookUpText(const TextTable& table, const QString& key, const QString& locale)
{
    const auto it = table.constFind(key);
    if (it == table.constEnd())
        return key;
    if (locale.startsWith(QLatin1String("fr")))
        return QString::fromUtf8(it->fr);
    if (locale.startsWith(QLatin1String("ar")))
        return QString::fromUtf8(it->ar);
    return QString::fromUtf8(it->en);
}

}  // namespace zarn

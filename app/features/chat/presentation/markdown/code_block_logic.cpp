/*
 * Derives what a code card shows, copies and asks the highlighter for from the raw fence name and
 * code. The label and the highlighter's language both start from normalizeLanguage(), so aliases
 * such as "js" and "javascript" end up the same in both.
 */
#include "code_block_logic.h"

#include <QHash>

namespace zarn {

QString CodeBlockLogic::normalizeLanguage(const QString& name)
{
    static const QHash<QString, QString> aliases = {
        {QStringLiteral("js"), QStringLiteral("javascript")}, {QStringLiteral("ts"), QStringLiteral("typescript")},
        {QStringLiteral("py"), QStringLiteral("python")},     {QStringLiteral("rb"), QStringLiteral("ruby")},
        {QStringLiteral("sh"), QStringLiteral("bash")},       {QStringLiteral("yml"), QStringLiteral("yaml")},
        {QStringLiteral("md"), QStringLiteral("markdown")},   {QStringLiteral("kt"), QStringLiteral("kotlin")},
        {QStringLiteral("cs"), QStringLiteral("csharp")},     {QStringLiteral("c++"), QStringLiteral("cpp")},
        {QStringLiteral("c#"), QStringLiteral("csharp")},
    };
    const QString lower = name.toLower().trimmed();
    // A name without an alias comes back as it is: " C++ " gives "cpp", "Rust" gives "rust".
    return aliases.value(lower, lower);
}

QString CodeBlockLogic::languageLabel(const QString& language)
{
    const QString normalized = normalizeLanguage(language);
    if (normalized.isEmpty()) {
        return QStringLiteral("Code");
    }
    return normalized.left(1).toUpper() + normalized.mid(1);
}

QString CodeBlockLogic::highlightLanguage(const QString& language)
{
    const QString normalized = normalizeLanguage(language);
    return normalized.isEmpty() ? QStringLiteral("plaintext") : normalized;
}

QString CodeBlockLogic::displayCode(const QString& code)
{
    QString text = code.trimmed();
    // A fixed replacement, not tab stops: "a\tbc" gets 8 spaces between "a" and "bc", whatever the
    // column.
    text.replace(u'\t', QStringLiteral("        "));
    return text;
}

QString CodeBlockLogic::copyText(const QString& code)
{
    return code.trimmed();
}

}  // namespace zarn

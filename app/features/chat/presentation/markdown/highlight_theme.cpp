/*
 * Parses a highlight.js style sheet into a flat list of class rules and works out the text style
 * for a stack of nested spans. Parsing splits each block into one rule per selector and numbers
 * them in source order; a selector naming only "hljs" sets the theme's base colours instead.
 * Styling then walks the spans from the outside in and lets the best matching rule decide each
 * property separately. The two bundled themes are parsed once and shared afterwards.
 */
#include "highlight_theme.h"

#include <QFile>
#include <QRegularExpression>

namespace zarn {

namespace {

std::optional<QColor> parseColor(const QString& value)
{
    // Only the first word is tried, so "#23241f none" gives #23241f; a value that is no colour
    // leaves the property unset in the rule.
    const QString first = value.trimmed().section(u' ', 0, 0);
    const QColor color = QColor::fromString(first);
    if (!color.isValid()) {
        return std::nullopt;
    }
    return color;
}

}  // namespace

HighlightTheme HighlightTheme::fromCss(const QString& source)
{
    HighlightTheme theme;
    QString css = source;
    // Comments go first, since a brace or semicolon inside one would break the splitting below.
    // The lazy match ends at the nearest closing mark, so rules between two comments survive.
    css.remove(QRegularExpression(QStringLiteral("/\\*.*?\\*/"), QRegularExpression::DotMatchesEverythingOption));
    static const QRegularExpression block(QStringLiteral("([^{}]+)\\{([^}]*)\\}"));
    int order = 0;
    auto it = block.globalMatch(css);
    while (it.hasNext()) {
        const auto match = it.next();
        Rule rule;
        for (const QString& declaration : match.captured(2).split(u';', Qt::SkipEmptyParts)) {
            const QString name = declaration.section(u':', 0, 0).trimmed().toLower();
            const QString value = declaration.section(u':', 1).trimmed();
            if (name == QLatin1String("color")) {
                rule.color = parseColor(value);
            } else if (name == QLatin1String("background") || name == QLatin1String("background-color")) {
                rule.background = parseColor(value);
            } else if (name == QLatin1String("font-weight")) {
                // toInt() gives 0 for a word such as "normal", which stores an explicit false.
                // That differs from unset: it can switch off bold taken from an outer span.
                rule.bold = value == QLatin1String("bold") || value.toInt() >= 600;
            } else if (name == QLatin1String("font-style")) {
                rule.italic = value == QLatin1String("italic");
            } else if (name == QLatin1String("text-decoration")) {
                rule.underline = value.contains(QLatin1String("underline"));
            }
        }
        for (const QString& selector : match.captured(1).split(u',', Qt::SkipEmptyParts)) {
            Rule selected = rule;
            // The number rises for skipped selectors too. Gaps do no harm, because only the
            // relative order is compared.
            selected.order = order++;
            bool plainClasses = true;
            for (const QString& part : selector.simplified().split(u' ', Qt::SkipEmptyParts)) {
                // A chain holds one class per nesting level, so a compound such as ".a.b", a
                // pseudo-class, an element name or a ">" drops the whole selector. Other selectors
                // of the same block are still kept.
                if (!part.startsWith(u'.') || part.mid(1).contains(u'.') || part.contains(u':')) {
                    plainClasses = false;
                    break;
                }
                selected.chain.append(part.mid(1));
            }
            if (!plainClasses || selected.chain.isEmpty()) {
                continue;
            }
            if (selected.chain == QStringList{QStringLiteral("hljs")}) {
                if (selected.color) {
                    theme.m_foreground = *selected.color;
                }
                if (selected.background) {
                    theme.m_background = *selected.background;
                }
                continue;
            }
            theme.m_rules.append(selected);
        }
    }
    return theme;
}

const HighlightTheme& HighlightTheme::get(CodeTheme which)
{
    // Each theme is built on the first call, and C++ makes that initialisation thread-safe. The
    // returned reference stays valid until the program ends.
    static const HighlightTheme vs2015 = [] {
        QFile file(QStringLiteral(":/highlight/styles/vs2015.css"));
        return file.open(QIODevice::ReadOnly) ? fromCss(QString::fromUtf8(file.readAll())) : HighlightTheme();
    }();
    static const HighlightTheme monokai = [] {
        QFile file(QStringLiteral(":/highlight/styles/monokai-sublime.css"));
        return file.open(QIODevice::ReadOnly) ? fromCss(QString::fromUtf8(file.readAll())) : HighlightTheme();
    }();
    return which == CodeTheme::Vs2015 ? vs2015 : monokai;
}

// Tests the rule against the span at `depth`: its last class must sit on that very span, while the
// others may be any distance further out. With chain {a, b} and stack [[a], [x], [b]] at depth 2,
// level 1 lacks "a", level 0 has it, and the rule matches.
bool HighlightTheme::matches(const Rule& rule, const QList<QStringList>& classStack, int depth) const
{
    if (!classStack[depth].contains(rule.chain.last())) {
        return false;
    }
    // Ancestor classes must appear, in order, on outer spans; "hljs" is the root every span sits in.
    int level = depth - 1;
    for (qsizetype i = rule.chain.size() - 2; i >= 0; --i) {
        const QString& wanted = rule.chain[i];
        // The stack need not contain "hljs" itself, so as the first chain entry it counts as
        // found.
        if (wanted == QLatin1String("hljs") && i == 0) {
            return true;
        }
        while (level >= 0 && !classStack[level].contains(wanted)) {
            --level;
        }
        if (level < 0) {
            return false;
        }
        // Each outer span can satisfy only one chain entry, so the search goes on one level
        // further out.
        --level;
    }
    return true;
}

HighlightStyle HighlightTheme::styleFor(const QList<QStringList>& classStack) const
{
    HighlightStyle style;
    style.color = m_foreground;
    // Inner spans are handled last and override only what their rules set, which gives
    // inheritance. The picks start anew at each depth, so a one-class rule on an inner span beats
    // a two-class rule on an outer one.
    for (int depth = 0; depth < classStack.size(); ++depth) {
        // Per property the most specific rule wins, and among equals the later one, as in CSS.
        struct Pick {
            // Any stored rule has at least one class, so the first match always beats -1.
            int specificity = -1;
            int order = -1;
            bool better(const Rule& rule) const
            {
                const int s = static_cast<int>(rule.chain.size());
                return s > specificity || (s == specificity && rule.order > order);
            }
            void take(const Rule& rule)
            {
                specificity = static_cast<int>(rule.chain.size());
                order = rule.order;
            }
        } colorPick, backgroundPick, boldPick, italicPick, underlinePick;
        std::optional<QColor> background;
        for (const Rule& rule : m_rules) {
            if (!matches(rule, classStack, depth)) {
                continue;
            }
            if (rule.color && colorPick.better(rule)) {
                colorPick.take(rule);
                style.color = *rule.color;
            }
            if (rule.background && backgroundPick.better(rule)) {
                backgroundPick.take(rule);
                background = rule.background;
            }
            if (rule.bold && boldPick.better(rule)) {
                boldPick.take(rule);
                style.bold = *rule.bold;
            }
            if (rule.italic && italicPick.better(rule)) {
                italicPick.take(rule);
                style.italic = *rule.italic;
            }
            if (rule.underline && underlinePick.better(rule)) {
                underlinePick.take(rule);
                style.underline = *rule.underline;
            }
        }
        // Without a background of its own, a span keeps that of the nearest outer span. If no span
        // sets one, the style's background stays empty and the theme's own is not filled in.
        if (background) {
            style.background = background;
        }
    }
    return style;
}

}  // namespace zarn

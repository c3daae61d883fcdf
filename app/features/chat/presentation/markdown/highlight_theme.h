#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace zarn {

// The colour theme of code cards. The dark app theme uses highlight.js's "VS 2015", the light one its
// "Monokai Sublime"; both are read from the published style sheets bundled with the application.
enum class CodeTheme { Vs2015, MonokaiSublime };

struct HighlightStyle {
    QColor color;
    std::optional<QColor> background;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool operator==(const HighlightStyle&) const = default;
};

class HighlightTheme {
public:
    // Reads a highlight.js style sheet (class selectors, optionally one descendant level).
    static HighlightTheme fromCss(const QString& css);
    // The bundled theme; an empty theme (black on white) if the resource is missing.
    static const HighlightTheme& get(CodeTheme theme);
    static CodeTheme forDarkMode(bool dark) { return dark ? CodeTheme::Vs2015 : CodeTheme::MonokaiSublime; }

    QColor foreground() const { return m_foreground; }
    QColor background() const { return m_background; }
    // The style of text inside nested highlight spans; `classStack` lists each span's classes, outermost first.
    HighlightStyle styleFor(const QList<QStringList>& classStack) const;

private:
    struct Rule {
        QStringList chain;  // ancestors first, the styled class last
        std::optional<QColor> color;
        std::optional<QColor> background;
        std::optional<bool> bold;
        std::optional<bool> italic;
        std::optional<bool> underline;
        int order = 0;
    };
    bool matches(const Rule& rule, const QList<QStringList>& classStack, int depth) const;

    QList<Rule> m_rules;
    QColor m_foreground = Qt::black;
    QColor m_background = Qt::white;
};

}  // namespace zarn

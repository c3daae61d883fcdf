#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace zarn {

// One piece of a paragraph's flow: styled rich text, or inline code that is drawn as its own code card.
struct InlineSegment {
    enum class Kind { Text, Code };
    Kind kind = Kind::Text;
    QString text;  // Text: escaped rich text; Code: the code itself (plain, unescaped)
    bool operator==(const InlineSegment&) const = default;
};

struct TableRow {
    bool header = false;
    QStringList cells;  // escaped rich text per cell
    bool operator==(const TableRow&) const = default;
};

// One displayable block of a rendered Markdown text. Containers (lists, quotes, footnote definitions)
// are flattened into their leaf blocks, which carry the container's depth and marker.
struct MarkdownBlock {
    enum class Kind { Paragraph, Heading, Code, Table, Rule };
    enum class Task { None, Unchecked, Checked };
    enum class Align { None, Left, Center, Right };

    // Stable across re-renders of a growing text: the block's structural path plus its kind.
    QString id;
    Kind kind = Kind::Paragraph;
    // Paragraph, Heading: escaped rich text (Qt's rich-text subset). Inline code appears in it as <code>.
    QString html;
    // Paragraph, Heading: the text alone, without markup (for measuring its width).
    QString plain;
    // Paragraph: the same content split into text and inline code cards.
    QList<InlineSegment> segments;
    int headingLevel = 0;  // 1..6
    int listDepth = 0;     // 0 outside lists
    QString listMarker;    // on the first block of a list item: "•", "1.", ...
    Task task = Task::None;
    int quoteDepth = 0;
    QString footnoteLabel;  // on the first block of a footnote definition: its number
    bool inFootnote = false;
    // Code
    QString code;
    QString language;  // the fence's info word, as written; empty when none
    bool fenceOpen = false;  // the closing fence has not arrived yet (a reply still streaming)
    // Table
    QList<TableRow> rows;
    QList<Align> alignments;

    bool operator==(const MarkdownBlock&) const = default;
};

}  // namespace zarn

#pragma once

#include "markdown_block.h"

#include <QList>
#include <QString>

namespace zarn {

// GitHub-flavoured Markdown (tables, task items, strikethrough, extended autolinks, footnotes) plus
// GitHub's emoji shortcodes, parsed with cmark-gfm into flat display blocks.
//
// Model and MCP text is outside input, so the output is always safe to show as rich text: every
// text is escaped, raw HTML (block or inline) shows as literal text, and an image becomes a link
// labelled with its alt text (nothing is ever fetched). Link targets are kept as written; whether
// one may be opened is decided when it is tapped (LinkPolicy).
class MarkdownRenderer {
public:
    static QList<MarkdownBlock> render(const QString& markdown);

    // A piece of a longer text that starts where a top-level block starts: its blocks carry the ids
    // they have in the whole text when `firstIndex` top-level blocks come before the piece.
    struct Part {
        QList<MarkdownBlock> blocks;
        int topLevelBlocks = 0;
        // The last block may still take in text after the piece (an unclosed fence, raw HTML).
        bool openAtEnd = false;
    };
    static Part renderPart(const QString& markdown, int firstIndex);

    // Where a growing text may be cut into finished blocks and the rest: the offsets, after `from`
    // (itself a line start outside any block), of lines that begin a new top-level block after a blank
    // line and that no later text can join to the blocks before them. Conservative: only plain
    // paragraph starts and headings count, never inside a fence.
    static QList<qsizetype> blockStarts(QStringView text, qsizetype from);
    // False when something in the text can change blocks before it (link reference definitions,
    // footnotes, raw HTML at a line start): such a text is only ever rendered whole.
    static bool splittable(QStringView text);
};

}  // namespace zarn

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
};

}  // namespace zarn

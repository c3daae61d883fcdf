/*
 * Turns Markdown text into the flat list of blocks that the views draw. The text is parsed by
 * cmark into a tree, a Builder walks that tree and appends one block for each paragraph, heading,
 * code block, table or rule, and an InlineWriter turns the inline nodes into escaped rich text.
 * One entry point renders a whole text. Another renders a later part of it, numbering its blocks
 * from a given index so that their ids match those of a whole parse. Two scanners work on the raw
 * text without the parser and tell whether and where it can be cut into such parts.
 */
#include "markdown_renderer.h"

#include "emoji_table.h"

#include <QHash>
#include <QStringList>
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>
#include <algorithm>
#include <mutex>

namespace zarn {

namespace {

// The text is copied out of the node, so it stays valid after the tree is freed. A node without a
// literal gives an empty string.
QString literalOf(cmark_node* node)
{
    const char* text = cmark_node_get_literal(node);
    return text ? QString::fromUtf8(text) : QString();
}

// Nodes added by cmark extensions get their type numbers when the extensions are registered, so
// they cannot be case labels. The walk compares their names instead.
QString typeName(cmark_node* node)
{
    const char* name = cmark_node_get_type_string(node);
    return name ? QString::fromLatin1(name) : QString();
}

// Quotes are escaped along with angle brackets and ampersands, which the href attributes below
// depend on: a bare quote in an address would end the attribute early.
QString escaped(const QString& text)
{
    return text.toHtmlEscaped();
}

// Builds a block's rich text and, alongside, its split into text pieces and inline code cards. Tags
// open at a split are closed before it and opened again after it, so each piece is balanced.
class InlineWriter {
public:
    // The tag goes to the whole text and to the current piece, but does not mark the piece as
    // having text. A piece that holds nothing but tags is dropped later.
    void open(const QString& openTag, const QString& closeTag)
    {
        m_html += openTag;
        m_piece += openTag;
        m_stack.append({openTag, closeTag});
    }
    void close()
    {
        if (m_stack.isEmpty()) {
            return;
        }
        const auto tag = m_stack.takeLast();
        m_html += tag.second;
        m_piece += tag.second;
    }
    void text(const QString& html)
    {
        m_html += html;
        m_piece += html;
        m_pieceHasText = m_pieceHasText || !html.isEmpty();
    }
    // For **a `x` b** the whole text is <b>a <code>x</code> b</b>, and the segments are <b>a </b>,
    // the code x, and <b> b</b>. The code segment keeps its raw characters, while the same code in
    // the whole text is escaped.
    void code(const QString& code)
    {
        m_html += QStringLiteral("<code>") + escaped(code) + QStringLiteral("</code>");
        flushPiece(true);
        m_segments.append({InlineSegment::Kind::Code, code});
        reopen();
    }
    QString html() const { return m_html; }
    // Flushes the last piece, so call it after all writing is done. No tags are added at this
    // point, so each open() must have had its close() by then.
    QList<InlineSegment> segments()
    {
        flushPiece(false);
        return m_segments;
    }

private:
    void flushPiece(bool closeOpenTags)
    {
        QString piece = m_piece;
        if (closeOpenTags) {
            // Walks from the innermost tag outwards, since the tag opened last has to close first.
            for (auto it = m_stack.crbegin(); it != m_stack.crend(); ++it) {
                piece += it->second;
            }
        }
        // Bold text that is nothing but inline code would otherwise leave an empty <b></b> piece
        // on each side of the card.
        if (m_pieceHasText) {
            m_segments.append({InlineSegment::Kind::Text, piece});
        }
        m_piece.clear();
        m_pieceHasText = false;
    }
    void reopen()
    {
        // Outermost tag first, the order in which they were opened, so the stack still matches the
        // new piece.
        for (const auto& tag : m_stack) {
            m_piece += tag.first;
        }
    }

    QString m_html;
    QString m_piece;
    bool m_pieceHasText = false;
    QList<QPair<QString, QString>> m_stack;
    QList<InlineSegment> m_segments;
};

// Nesting deeper than this (a thousand quote markers, brackets or asterisks in a row) is shown as
// plain text: the walk below is recursive, and outside input must not be able to exhaust the stack.
constexpr int kMaxDepth = 48;

// The text of a whole subtree, gathered without recursion.
QString plainTextOf(cmark_node* node)
{
    QString out;
    cmark_iter* iter = cmark_iter_new(node);
    cmark_event_type event;
    while ((event = cmark_iter_next(iter)) != CMARK_EVENT_DONE) {
        cmark_node* current = cmark_iter_get_node(iter);
        const cmark_node_type type = cmark_node_get_type(current);
        // Leaf nodes give an enter event only, so their text is read there. The space added on
        // leaving a paragraph or heading keeps the words of neighbouring blocks apart; callers
        // trim the one left at the end.
        if (event == CMARK_EVENT_EXIT) {
            if (type == CMARK_NODE_PARAGRAPH || type == CMARK_NODE_HEADING) {
                out += u' ';
            }
            continue;
        }
        switch (type) {
        case CMARK_NODE_TEXT:
        case CMARK_NODE_CODE:
        case CMARK_NODE_HTML_INLINE:
        case CMARK_NODE_CODE_BLOCK:
        case CMARK_NODE_HTML_BLOCK:
            out += literalOf(current);
            break;
        case CMARK_NODE_SOFTBREAK:
        case CMARK_NODE_LINEBREAK:
            out += u' ';
            break;
        default:
            break;
        }
    }
    cmark_iter_free(iter);
    return out;
}

// Each container copies this and changes its copy for its children, so nothing has to be undone
// when the walk leaves it.
struct Context {
    int depth = 0;  // containers entered
    int listDepth = 0;
    int quoteDepth = 0;
    bool inFootnote = false;
};

// Marks that belong to the first block of a list item or footnote definition.
struct Pending {
    QString marker;
    MarkdownBlock::Task task = MarkdownBlock::Task::None;
    QString footnoteLabel;
};

// Good for one document: the blocks, the footnote count and the pending marks are not reset
// between builds. The source must be the very text the tree was parsed from, because fences are
// looked up in it by line number.
class Builder {
public:
    explicit Builder(const QString& source)
        : m_lines(source.split(u'\n'))
    {
    }

    // firstIndex is the number of top-level blocks that come before this text. With 5, a paragraph
    // that opens the text gets the id 5:p instead of 0:p.
    QList<MarkdownBlock> build(cmark_node* document, int firstIndex = 0)
    {
        m_firstIndex = firstIndex;
        visitChildren(document, QString(), Context{});
        return m_blocks;
    }

private:
    void visitChildren(cmark_node* parent, const QString& path, const Context& context)
    {
        int index = 0;
        for (cmark_node* child = cmark_node_first_child(parent); child; child = cmark_node_next(child)) {
            // A block's path is its place in the tree. In a list that is the third top-level
            // block, the first paragraph of the second item has the path 2.1.0. Only the top
            // level, where the path is still empty, is shifted by the first index.
            const QString childPath =
                path.isEmpty() ? QString::number(index + m_firstIndex) : path + u'.' + QString::number(index);
            visitBlock(child, childPath, context);
            ++index;
        }
    }

    MarkdownBlock makeBlock(MarkdownBlock::Kind kind, const QString& path, const Context& context)
    {
        // Indexed by the value of the kind, so the letters must keep the order of
        // MarkdownBlock::Kind, and a new kind needs a letter here. The letter makes the id change
        // when a block turns into another kind in the same place, such as a paragraph that becomes
        // a table once its delimiter row arrives.
        static const char kinds[] = {'p', 'h', 'c', 't', 'r'};
        MarkdownBlock block;
        block.kind = kind;
        block.id = path + u':' + QLatin1Char(kinds[static_cast<int>(kind)]);
        block.listDepth = context.listDepth;
        block.quoteDepth = context.quoteDepth;
        block.inFootnote = context.inFootnote;
        block.listMarker = m_pending.marker;
        block.task = m_pending.task;
        block.footnoteLabel = m_pending.footnoteLabel;
        // The first block made takes the marks, so a second paragraph in the same list item has no
        // bullet of its own.
        m_pending = Pending{};
        return block;
    }

    void visitBlock(cmark_node* node, const QString& path, const Context& context)
    {
        // The whole subtree collapses into one paragraph of plain text. Quotes add one to the
        // depth and lists add two, so 48 nested quotes or 24 nested lists are still walked in
        // full, and one more of either is flattened.
        if (context.depth > kMaxDepth) {
            MarkdownBlock block = makeBlock(MarkdownBlock::Kind::Paragraph, path, context);
            block.plain = plainTextOf(node).trimmed();
            block.html = escaped(block.plain);
            block.segments = {{InlineSegment::Kind::Text, block.html}};
            m_blocks.append(block);
            return;
        }
        switch (cmark_node_get_type(node)) {
        case CMARK_NODE_PARAGRAPH: {
            MarkdownBlock block = makeBlock(MarkdownBlock::Kind::Paragraph, path, context);
            InlineWriter writer;
            writeInlines(node, writer);
            block.html = writer.html();
            block.segments = writer.segments();
            block.plain = plainTextOf(node).trimmed();
            m_blocks.append(block);
            return;
        }
        case CMARK_NODE_HEADING: {
            MarkdownBlock block = makeBlock(MarkdownBlock::Kind::Heading, path, context);
            block.headingLevel = cmark_node_get_heading_level(node);
            InlineWriter writer;
            writeInlines(node, writer);
            block.html = writer.html();
            block.plain = plainTextOf(node).trimmed();
            m_blocks.append(block);
            return;
        }
        case CMARK_NODE_CODE_BLOCK: {
            MarkdownBlock block = makeBlock(MarkdownBlock::Kind::Code, path, context);
            block.code = literalOf(node);
            // The parser ends the literal with a newline that is not part of the code. Just one is
            // removed, so blank lines at the end of the code are kept.
            if (block.code.endsWith(u'\n')) {
                block.code.chop(1);
            }
            const QString info = QString::fromUtf8(cmark_node_get_fence_info(node)).trimmed();
            // Only the first word of the info string names the language: "cpp title=x" gives
            // "cpp". An indented code block has no info string and gets an empty language.
            block.language = info.section(u' ', 0, 0, QString::SectionSkipEmpty);
            int fenceLength = 0;
            int fenceOffset = 0;
            char fenceChar = 0;
            // An indented code block has no fence, so it is never reported as open.
            block.fenceOpen = cmark_node_get_fenced(node, &fenceLength, &fenceOffset, &fenceChar) && !fenceClosed(node);
            m_blocks.append(block);
            return;
        }
        case CMARK_NODE_HTML_BLOCK: {
            // Raw HTML is never interpreted: it shows as the literal text that was written.
            MarkdownBlock block = makeBlock(MarkdownBlock::Kind::Paragraph, path, context);
            QString text = literalOf(node);
            while (text.endsWith(u'\n')) {
                text.chop(1);
            }
            block.html = escaped(text).replace(u'\n', QStringLiteral("<br/>"));
            block.segments = {{InlineSegment::Kind::Text, block.html}};
            block.plain = text;
            m_blocks.append(block);
            return;
        }
        case CMARK_NODE_THEMATIC_BREAK:
            m_blocks.append(makeBlock(MarkdownBlock::Kind::Rule, path, context));
            return;
        case CMARK_NODE_BLOCK_QUOTE: {
            Context inner = context;
            ++inner.depth;
            ++inner.quoteDepth;
            visitChildren(node, path, inner);
            return;
        }
        case CMARK_NODE_LIST:
            visitList(node, path, context);
            return;
        case CMARK_NODE_FOOTNOTE_DEFINITION: {
            Context inner = context;
            ++inner.depth;
            inner.inFootnote = true;
            // The parser moves referenced definitions to the end in the order of first reference, drops
            // unreferenced ones, and numbers the references the same way.
            m_pending.footnoteLabel = QString::number(++m_footnoteCount);
            // Named by number, not by place: blocks that stream in before the definitions must not
            // change their ids.
            const QString footnotePath = QStringLiteral("fn") + m_pending.footnoteLabel;
            const int before = m_blocks.size();
            visitChildren(node, footnotePath, inner);
            // Without a block to take it, the label would stay pending and could end up on an
            // unrelated block that follows.
            if (m_blocks.size() == before) {
                emitEmptyParagraph(footnotePath, inner);
            }
            return;
        }
        default:
            break;
        }
        if (typeName(node) == QLatin1String("table")) {
            visitTable(node, path, context);
            return;
        }
        // Anything else a future extension adds: show what it contains.
        Context inner = context;
        ++inner.depth;
        visitChildren(node, path, inner);
    }

    void emitEmptyParagraph(const QString& path, const Context& context)
    {
        // The .0 is the path the first child would have had, so when text arrives in an empty item
        // its paragraph keeps the same id.
        m_blocks.append(makeBlock(MarkdownBlock::Kind::Paragraph, path + QStringLiteral(".0"), context));
    }

    void visitList(cmark_node* list, const QString& path, const Context& context)
    {
        Context inner = context;
        inner.depth += 2;  // the list and its item
        ++inner.listDepth;
        const bool ordered = cmark_node_get_list_type(list) == CMARK_ORDERED_LIST;
        const bool paren = cmark_node_get_list_delim(list) == CMARK_PAREN_DELIM;
        int number = cmark_node_get_list_start(list);
        int index = 0;
        for (cmark_node* item = cmark_node_first_child(list); item; item = cmark_node_next(item), ++index, ++number) {
            const QString itemPath = path + u'.' + QString::number(index);
            // A list that opens an item at once, as in "- 1. a", replaces the outer item's mark
            // here. The paragraph then shows "1." and its list depth of 2 tells of the nesting.
            m_pending = Pending{};
            // Numbers count up from the list's start, whatever the later items were typed with: a
            // list written 3) 3) 3) shows 3) 4) 5).
            m_pending.marker = ordered ? QString::number(number) + (paren ? u')' : u'.') : QStringLiteral("•");
            if (typeName(item) == QLatin1String("tasklist")) {
                m_pending.task = cmark_gfm_extensions_get_tasklist_item_checked(item) ? MarkdownBlock::Task::Checked
                                                                                      : MarkdownBlock::Task::Unchecked;
            }
            const int before = m_blocks.size();
            visitChildren(item, itemPath, inner);
            if (m_blocks.size() == before) {
                // An empty item still shows its bullet.
                emitEmptyParagraph(itemPath, inner);
            }
        }
    }

    void visitTable(cmark_node* table, const QString& path, const Context& context)
    {
        MarkdownBlock block = makeBlock(MarkdownBlock::Kind::Table, path, context);
        const int columns = cmark_gfm_extensions_get_table_columns(table);
        const uint8_t* aligns = cmark_gfm_extensions_get_table_alignments(table);
        for (int i = 0; i < columns; ++i) {
            // The extension gives one letter per column, or zero where the delimiter row has no
            // colons. That case, and a missing array, end up as Align::None.
            switch (aligns ? aligns[i] : 0) {
            case 'l':
                block.alignments.append(MarkdownBlock::Align::Left);
                break;
            case 'c':
                block.alignments.append(MarkdownBlock::Align::Center);
                break;
            case 'r':
                block.alignments.append(MarkdownBlock::Align::Right);
                break;
            default:
                block.alignments.append(MarkdownBlock::Align::None);
            }
        }
        for (cmark_node* row = cmark_node_first_child(table); row; row = cmark_node_next(row)) {
            TableRow tableRow;
            tableRow.header = cmark_gfm_extensions_get_table_row_is_header(row) != 0;
            for (cmark_node* cell = cmark_node_first_child(row); cell; cell = cmark_node_next(cell)) {
                // Cells keep only the rich text and not the split into segments, so inline code in
                // a table stays a <code> run within its cell.
                InlineWriter writer;
                writeInlines(cell, writer);
                tableRow.cells.append(writer.html());
            }
            // Short rows are padded so every row has one cell per column.
            while (tableRow.cells.size() < columns) {
                tableRow.cells.append(QString());
            }
            block.rows.append(tableRow);
        }
        m_blocks.append(block);
    }

    // This depth counts nested inline nodes and starts again at 0 for each block or cell, apart
    // from the depth of the containers around it.
    void writeInlines(cmark_node* parent, InlineWriter& writer, int depth = 0)
    {
        for (cmark_node* node = cmark_node_first_child(parent); node; node = cmark_node_next(node)) {
            writeInline(node, writer, depth);
        }
    }

    void writeInline(cmark_node* node, InlineWriter& writer, int depth)
    {
        if (depth > kMaxDepth) {
            writer.text(escaped(plainTextOf(node)));
            return;
        }
        switch (cmark_node_get_type(node)) {
        case CMARK_NODE_TEXT:
            // Shortcodes are replaced in the raw text and the result is then escaped. Inline code
            // does not pass through here, so a shortcode inside it stays as typed.
            writer.text(escaped(EmojiTable::replaceShortcodes(literalOf(node))));
            return;
        case CMARK_NODE_SOFTBREAK:
            writer.text(QStringLiteral(" "));
            return;
        case CMARK_NODE_LINEBREAK:
            writer.text(QStringLiteral("<br/>"));
            return;
        case CMARK_NODE_CODE:
            writer.code(literalOf(node));
            return;
        case CMARK_NODE_HTML_INLINE:
            // Shown as typed, never interpreted.
            writer.text(escaped(literalOf(node)));
            return;
        case CMARK_NODE_EMPH:
            wrap(node, writer, depth, QStringLiteral("<i>"), QStringLiteral("</i>"));
            return;
        case CMARK_NODE_STRONG:
            wrap(node, writer, depth, QStringLiteral("<b>"), QStringLiteral("</b>"));
            return;
        case CMARK_NODE_LINK: {
            const QString url = QString::fromUtf8(cmark_node_get_url(node));
            wrap(node, writer, depth, QStringLiteral("<a href=\"") + escaped(url) + QStringLiteral("\">"),
                 QStringLiteral("</a>"));
            return;
        }
        case CMARK_NODE_IMAGE: {
            // Remote images are never fetched: the alt text becomes a link to the image's address.
            const QString url = QString::fromUtf8(cmark_node_get_url(node));
            // The image's children are flattened to text rather than walked, so a link inside the
            // alt text cannot put one <a> within another.
            QString alt = plainTextOf(node).trimmed();
            // A link with no text would be invisible, so the address stands in for it.
            if (alt.isEmpty()) {
                alt = url;
            }
            writer.open(QStringLiteral("<a href=\"") + escaped(url) + QStringLiteral("\">"), QStringLiteral("</a>"));
            writer.text(escaped(alt));
            writer.close();
            return;
        }
        case CMARK_NODE_FOOTNOTE_REFERENCE: {
            writer.text(QStringLiteral("<sup>[") + escaped(literalOf(node)) + QStringLiteral("]</sup>"));
            return;
        }
        default:
            break;
        }
        if (typeName(node) == QLatin1String("strikethrough")) {
            wrap(node, writer, depth, QStringLiteral("<s>"), QStringLiteral("</s>"));
            return;
        }
        // An inline node of an unknown type adds no tags, but its content is still shown.
        writeInlines(node, writer, depth + 1);
    }

    // Opening and closing through the writer, rather than writing the tags as text, lets a code
    // card inside the node split them correctly.
    void wrap(cmark_node* node, InlineWriter& writer, int depth, const QString& openTag, const QString& closeTag)
    {
        writer.open(openTag, closeTag);
        writeInlines(node, writer, depth + 1);
        writer.close();
    }

    // True when the fenced block's last source line is its closing fence.
    bool fenceClosed(cmark_node* node) const
    {
        const int first = cmark_node_get_start_line(node);
        const int last = cmark_node_get_end_line(node);
        // A block on a single line cannot hold both fences. The second test keeps the lookup
        // within the lines of the source.
        if (last <= first || last > m_lines.size()) {
            return false;
        }
        // The opening fence starts at the block's column (after any list marker); the closing line
        // carries only quote markers and indentation before its fence.
        const QString opening = m_lines.at(first - 1).mid(cmark_node_get_start_column(node) - 1).trimmed();
        QString closing = m_lines.at(last - 1);
        qsizetype prefix = 0;
        while (prefix < closing.size() && (closing.at(prefix) == u'>' || closing.at(prefix).isSpace())) {
            ++prefix;
        }
        closing = closing.mid(prefix).trimmed();
        if (opening.isEmpty() || closing.isEmpty()) {
            return false;
        }
        const QChar fenceChar = opening.at(0);
        qsizetype openLength = 0;
        while (openLength < opening.size() && opening.at(openLength) == fenceChar) {
            ++openLength;
        }
        qsizetype closeLength = 0;
        while (closeLength < closing.size() && closing.at(closeLength) == fenceChar) {
            ++closeLength;
        }
        // The closing run must be at least as long as the opening one and fill its line. A block
        // opened with four backticks is still open after a line of three, and a line of tildes
        // gives a run of 0 against backticks.
        return closeLength >= openLength && closeLength == closing.size();
    }

public:
    // True when the fenced block's last source line is its closing fence.
    bool isClosedFence(cmark_node* node) const { return fenceClosed(node); }

private:
    QStringList m_lines;
    QList<MarkdownBlock> m_blocks;
    int m_firstIndex = 0;
    int m_footnoteCount = 0;
    Pending m_pending;
};

}  // namespace

namespace {

// The caller owns the returned tree and must free it with cmark_node_free.
cmark_node* parseDocument(const QString& markdown)
{
    static std::once_flag registered;
    // Registration is global to the process, and texts may be parsed on the UI thread and a pool
    // thread at once, so it has to run exactly once.
    std::call_once(registered, [] { cmark_gfm_core_extensions_ensure_registered(); });

    // Sourcepos lets the builder tell an unclosed fence (a reply still streaming) from a closed one.
    cmark_parser* parser = cmark_parser_new(CMARK_OPT_FOOTNOTES | CMARK_OPT_SOURCEPOS | CMARK_OPT_VALIDATE_UTF8);
    for (const char* name : {"table", "strikethrough", "autolink", "tasklist"}) {
        // An extension that is not found is skipped, and its syntax then comes out as ordinary
        // text.
        if (cmark_syntax_extension* extension = cmark_find_syntax_extension(name)) {
            cmark_parser_attach_syntax_extension(parser, extension);
        }
    }
    const QByteArray utf8 = markdown.toUtf8();
    cmark_parser_feed(parser, utf8.constData(), static_cast<size_t>(utf8.size()));
    cmark_node* document = cmark_parser_finish(parser);
    // Adjacent text pieces (left by unmatched delimiters) become one, so shortcodes such as
    // :white_check_mark: are seen whole.
    cmark_consolidate_text_nodes(document);
    cmark_parser_free(parser);
    return document;
}

}  // namespace

QList<MarkdownBlock> MarkdownRenderer::render(const QString& markdown)
{
    cmark_node* document = parseDocument(markdown);
    Builder builder(markdown);
    QList<MarkdownBlock> blocks = builder.build(document);
    cmark_node_free(document);
    return blocks;
}

// topLevelBlocks counts nodes of the tree, not the blocks made from them: a list of three one-line
// items is one node but three blocks. Ids are numbered by node, so this count, and not the size of
// the list, gives the first index of the part that follows.
MarkdownRenderer::Part MarkdownRenderer::renderPart(const QString& markdown, int firstIndex)
{
    cmark_node* document = parseDocument(markdown);
    Builder builder(markdown);
    Part part;
    part.blocks = builder.build(document, firstIndex);
    for (cmark_node* child = cmark_node_first_child(document); child; child = cmark_node_next(child)) {
        ++part.topLevelBlocks;
    }
    if (cmark_node* last = cmark_node_last_child(document)) {
        int length = 0;
        int offset = 0;
        char fenceChar = 0;
        const cmark_node_type type = cmark_node_get_type(last);
        // Tells whether text added later could still belong to the last block even after a blank
        // line, as it can with raw HTML or a fence that has not been closed.
        part.openAtEnd = type == CMARK_NODE_HTML_BLOCK
                         || (type == CMARK_NODE_CODE_BLOCK && cmark_node_get_fenced(last, &length, &offset, &fenceChar)
                             && !builder.isClosedFence(last));
    }
    cmark_node_free(document);
    return part;
}

namespace {

// The run of fence characters (``` or ~~~, three or more) a line starts with after up to three
// spaces; 0 when it starts none.
qsizetype fenceRun(QStringView line, QChar* fenceChar = nullptr)
{
    qsizetype indent = 0;
    while (indent < line.size() && line.at(indent) == u' ') {
        ++indent;
    }
    // Four spaces make an indented code block, so "   ```" gives 3 and "    ```" gives 0.
    if (indent > 3 || indent >= line.size() || (line.at(indent) != u'`' && line.at(indent) != u'~')) {
        return 0;
    }
    const QChar c = line.at(indent);
    qsizetype run = 0;
    while (indent + run < line.size() && line.at(indent + run) == c) {
        ++run;
    }
    if (run < 3) {
        return 0;
    }
    // Written only when a fence was found, so callers must look at the returned run before using
    // the character.
    if (fenceChar) {
        *fenceChar = c;
    }
    return run;
}

bool isBlank(QStringView line)
{
    // An empty line counts as blank, and so does the lone carriage return left of a line that ends
    // in CRLF.
    return std::all_of(line.begin(), line.end(), [](QChar c) { return c == u' ' || c == u'\t' || c == u'\r'; });
}

// A line that, after a blank line, can only start a new top-level block: not indented, and not a
// list item, quote, table row, link definition, footnote or raw HTML that could continue or refer to
// what comes before.
bool startsOwnBlock(QStringView line)
{
    if (line.isEmpty()) {
        return false;
    }
    const QChar c = line.front();
    if (c.isSpace() || c.isDigit()) {
        return false;
    }
    // The test is by first character alone and refuses more than it must: a paragraph that starts
    // with **bold** is turned down too. That costs only a cut point, while a wrong cut would
    // change how the text is parsed.
    static const QString excluded = QStringLiteral("-+*>|[<");
    return !excluded.contains(c);
}

}  // namespace

// The offsets count from the start of the text, not from the given position, and that position is
// not among them. It must be the start of a line outside any fence. For "a\n\nb" scanned from 0
// the result is 3.
QList<qsizetype> MarkdownRenderer::blockStarts(QStringView text, qsizetype from)
{
    QList<qsizetype> starts;
    bool previousBlank = false;
    QChar fenceChar;
    qsizetype fenceLength = 0;  // > 0 inside a fence
    qsizetype lineStart = from;
    while (lineStart < text.size()) {
        const qsizetype newline = text.indexOf(u'\n', lineStart);
        const qsizetype lineEnd = newline < 0 ? text.size() : newline;
        const QStringView line = text.sliced(lineStart, lineEnd - lineStart);
        if (fenceLength > 0) {
            QChar closing;
            const qsizetype run = fenceRun(line, &closing);
            // A line without its newline may still grow, and three backticks followed by a letter
            // would not close the fence, so the closing line must be complete. The length is
            // compared first, since the character is unset when no run was found.
            if (run >= fenceLength && closing == fenceChar && newline >= 0
                && isBlank(line.sliced(line.indexOf(closing) + run))) {
                fenceLength = 0;
            }
            // Blank lines inside code do not count as gaps, so code is never cut. Text right after
            // the closing fence needs a blank line of its own before it can be a start.
            previousBlank = false;
        } else if (isBlank(line)) {
            previousBlank = newline >= 0;
        } else {
            // Only the first character decides, so a last line that is still arriving can be
            // listed already: what follows on it does not alter the answer.
            if (previousBlank && lineStart > from && startsOwnBlock(line)) {
                starts.append(lineStart);
            }
            QChar opening;
            if (const qsizetype run = fenceRun(line, &opening)) {
                fenceChar = opening;
                fenceLength = run;
            }
            previousBlank = false;
        }
        if (newline < 0) {
            break;
        }
        lineStart = newline + 1;
    }
    return starts;
}

bool MarkdownRenderer::splittable(QStringView text)
{
    // A link or footnote definition can change the meaning of text far from it: [a] in the first
    // paragraph becomes a link when "[a]:" follows at the end. The search is a plain one, so code
    // such as x[i]: also makes the text unsplittable.
    if (text.contains(QLatin1String("[^")) || text.contains(QLatin1String("]:"))) {
        return false;
    }
    qsizetype lineStart = 0;
    while (lineStart < text.size()) {
        qsizetype i = lineStart;
        while (i < text.size() && (text.at(i) == u' ' || text.at(i) == u'>' || text.at(i) == u'\t')) {
            ++i;
        }
        // Raw HTML can run on past blank lines, so a line that opens with < after quote markers
        // and indentation rules out splitting. "> <div>" does so, while "a < b" does not.
        if (i < text.size() && text.at(i) == u'<') {
            return false;
        }
        const qsizetype newline = text.indexOf(u'\n', i);
        if (newline < 0) {
            break;
        }
        lineStart = newline + 1;
    }
    return true;
}

}  // namespace zarn

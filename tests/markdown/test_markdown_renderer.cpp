/*
 * Follows a reply from markdown source to the text on screen. MarkdownRenderer turns the source
 * into a flat list of blocks, MarkdownBlockModel keeps these as rows while the source grows, and
 * BlockTextWriter puts the html of one row into a text document. Tables of short inputs pin down
 * the blocks, and the streaming tests use a single render of the complete text as their yardstick:
 * growing a text piece by piece must end in the same blocks.
 */
#include "features/chat/presentation/markdown/block_text_writer.h"
#include "features/chat/presentation/markdown/markdown_block_model.h"
#include "features/chat/presentation/markdown/markdown_renderer.h"

#include <QAbstractItemModelTester>
#include <QFontMetricsF>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

using namespace zarn;

// The class has no members: each test builds the models and documents it needs, so any slot can be
// run alone.
class TestMarkdownRenderer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rendersBlocks_data();
    void rendersBlocks();
    void neverProducesImagesOrRawTags_data();
    void neverProducesImagesOrRawTags();
    void richTextShowsTheWrittenText_data();
    void richTextShowsTheWrittenText();
    void inlineCodeBecomesItsOwnCard();
    void deepNestingEndsAsText_data();
    void deepNestingEndsAsText();
    void streamedReplyKeepsBlockIds();
    void streamedTextMatchesTheWholeParse_data();
    void streamedTextMatchesTheWholeParse();
    void finishedBlocksAreNotParsedAgain();
    void growingParagraphOnlyChangesData();
    void modelRolesCarryTheBlock();
    void longTextParsesOffTheUiThread();
    void growingTextIsCutOnlyBeforeFinishedBlocks_data();
    void growingTextIsCutOnlyBeforeFinishedBlocks();
    void writtenBlockTextMatchesTheWholeParse_data();
    void writtenBlockTextMatchesTheWholeParse();
    void writerFollowsItsBlockRow();
};

#ifndef Q_MOC_RUN

namespace {

// One line per block, compact enough to read a whole document at a glance in the table below.
QString describe(const QList<MarkdownBlock>& blocks)
{
    // Each line is built in a fixed order: kind, list level with marker, task box, quote level,
    // footnote, then the content after a colon. A ticked bullet gives "p L1• [x]: done", and code
    // in a quoted list item gives "code[js] L1 Q1: x()".
    QStringList lines;
    for (const MarkdownBlock& block : blocks) {
        QString line;
        switch (block.kind) {
        case MarkdownBlock::Kind::Paragraph:
            line = QStringLiteral("p");
            break;
        case MarkdownBlock::Kind::Heading:
            line = QStringLiteral("h%1").arg(block.headingLevel);
            break;
        case MarkdownBlock::Kind::Code:
            // The two-argument arg() fills both places in one pass, so a language that itself
            // contains "%2" is not expanded.
            line = QStringLiteral("code[%1%2]").arg(block.language, block.fenceOpen ? QStringLiteral(" open") : QString());
            break;
        case MarkdownBlock::Kind::Table: {
            // One letter for each column: l, c, r, or "-" where the source sets no alignment.
            QStringList aligns;
            for (auto align : block.alignments) {
                aligns.append(align == MarkdownBlock::Align::Left     ? QStringLiteral("l")
                              : align == MarkdownBlock::Align::Center ? QStringLiteral("c")
                              : align == MarkdownBlock::Align::Right  ? QStringLiteral("r")
                                                                      : QStringLiteral("-"));
            }
            line = QStringLiteral("table[%1]").arg(aligns.join(QString()));
            break;
        }
        case MarkdownBlock::Kind::Rule:
            line = QStringLiteral("rule");
            break;
        }
        // Depth 0 means outside a list and prints nothing. The marker follows the depth without a
        // space, so "L13." is depth 1 with marker "3.", and "L31." is depth 3 with marker "1.".
        if (block.listDepth) {
            line += QStringLiteral(" L%1%2").arg(block.listDepth).arg(block.listMarker);
        }
        if (block.task != MarkdownBlock::Task::None) {
            line += block.task == MarkdownBlock::Task::Checked ? QStringLiteral(" [x]") : QStringLiteral(" [ ]");
        }
        if (block.quoteDepth) {
            line += QStringLiteral(" Q%1").arg(block.quoteDepth);
        }
        if (block.inFootnote) {
            line += QStringLiteral(" F%1").arg(block.footnoteLabel);
        }
        if (block.kind == MarkdownBlock::Kind::Code) {
            // Code is printed raw and not as html, so code of several lines spreads its
            // description over several lines too.
            line += QStringLiteral(": ") + block.code;
        } else if (block.kind == MarkdownBlock::Kind::Table) {
            QStringList rows;
            for (const TableRow& row : block.rows) {
                // An empty cell leaves nothing between the separators, so a row that ends in one
                // ends in " | ".
                rows.append((row.header ? QStringLiteral("H:") : QString()) + row.cells.join(QStringLiteral(" | ")));
            }
            line += QStringLiteral(": ") + rows.join(QStringLiteral(" / "));
        } else if (block.kind != MarkdownBlock::Kind::Rule) {
            line += QStringLiteral(": ") + block.html;
        }
        lines.append(line);
    }
    return lines.join(u'\n');
}

}  // namespace

void TestMarkdownRenderer::rendersBlocks_data()
{
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<QString>("expected");

    QTest::newRow("headings") << "# One\n## Two *em*\n###### Six" << "h1: One\nh2: Two <i>em</i>\nh6: Six";
    QTest::newRow("nested lists") << "- a\n  - b\n    1. c\n- d"
                                  << "p L1•: a\np L2•: b\np L31.: c\np L1•: d";
    // A change from "." to ")" starts a new list, and the marker keeps the number and the
    // delimiter as written.
    QTest::newRow("ordered start and paren") << "3. c\n4. d\n\n1) e" << "p L13.: c\np L14.: d\np L11): e";
    // A capital X ticks the box as well, and a task in a numbered list keeps its number next to
    // the box.
    QTest::newRow("task items") << "- [ ] todo\n- [x] done\n1. [X] numbered"
                                << "p L1• [ ]: todo\np L1• [x]: done\np L11. [x]: numbered";
    // The body row has three cells under four columns; the missing one is filled with an empty
    // cell, so every row has the same width.
    QTest::newRow("table with alignment") << "| a | b | c | d |\n|:--|:-:|--:|---|\n| 1 | **2** | 3 |"
                                          << "table[lcr-]: H:a | b | c | d / 1 | <b>2</b> | 3 | ";
    // Footnotes are numbered by their first reference in the text: n is cited first and becomes 1,
    // although its definition stands second. The definitions come out in that same order.
    QTest::newRow("footnote") << "Text[^n] and[^m].\n\n[^m]: Second.\n[^n]: First."
                              << "p: Text<sup>[1]</sup> and<sup>[2]</sup>.\np F1: First.\np F2: Second.";
    QTest::newRow("strikethrough") << "~~gone~~ and ~one~" << "p: <s>gone</s> and <s>one</s>";
    QTest::newRow("www autolink") << "see www.example.com now"
                                  << "p: see <a href=\"http://www.example.com\">www.example.com</a> now";
    // The full stop that ends the sentence stays outside the link. The ampersand is escaped in the
    // target and in the shown text.
    QTest::newRow("url autolink") << "at https://example.com/a?b=1&c=2."
                                  << "p: at <a href=\"https://example.com/a?b=1&amp;c=2\">https://example.com/a?b=1&amp;c=2</a>.";
    QTest::newRow("e-mail autolink") << "write to someone@example.org"
                                     << "p: write to <a href=\"mailto:someone@example.org\">someone@example.org</a>";
    // A fence that is not closed yet takes everything up to the end of the text and is marked
    // open, so code shows as code while it is still arriving.
    QTest::newRow("unclosed fence while streaming") << "Here:\n\n```py\nprint(1)\nprint(2"
                                                    << "p: Here:\ncode[py open]: print(1)\nprint(2";
    // Only the first word after the fence is the language. The text below the closing fence is a
    // paragraph of its own, even without a blank line between.
    QTest::newRow("closed fence") << "```py title\nprint(1)\n```\nafter" << "code[py]: print(1)\np: after";
    // A closing fence may be longer than the opening one, but not shorter.
    QTest::newRow("tilde fence longer close") << "~~~\nx\n~~~~" << "code[]: x";
    QTest::newRow("indented code") << "    int x;" << "code[]: int x;";
    QTest::newRow("inline html kept as text") << "a <b>bold</b> <script>alert(1)</script>"
                                              << "p: a &lt;b&gt;bold&lt;/b&gt; &lt;script&gt;alert(1)&lt;/script&gt;";
    // The line breaks of an html block become <br/>, because a plain line break would show as a
    // space in rich text.
    QTest::newRow("html block kept as text") << "<div onclick=\"x()\">\nhi\n</div>"
                                             << "p: &lt;div onclick=&quot;x()&quot;&gt;<br/>hi<br/>&lt;/div&gt;";
    // An image becomes a link with its alternative text, or with the address itself when that text
    // is empty. Its title is dropped.
    QTest::newRow("image never fetched") << "![a cat](https://example.com/cat.png \"t\") ![](http://x.test/i.png)"
                                         << "p: <a href=\"https://example.com/cat.png\">a cat</a> "
                                            "<a href=\"http://x.test/i.png\">http://x.test/i.png</a>";
    // Entities are decoded before escaping: "&lt;" becomes "<" and then "&lt;" again. Escaping the
    // source directly would give "&amp;lt;" and show the entity to the reader.
    QTest::newRow("entities decoded then escaped") << "&lt;tag&gt; &amp; 5 > 3" << "p: &lt;tag&gt; &amp; 5 &gt; 3";
    // The quotes in the target are escaped, so they cannot end the href attribute and start
    // another one.
    QTest::newRow("link target escaped") << "[x](http://a.test/\"onmouseover=\"y)"
                                         << "p: <a href=\"http://a.test/&quot;onmouseover=&quot;y\">x</a>";
    // Names are matched with their case, unknown ones stay as typed, and inline code is left
    // alone.
    QTest::newRow("emoji shortcodes") << ":rocket: :nope: :Rocket: :white_check_mark: `:rocket:`"
                                      << "p: 🚀 :nope: :Rocket: ✅ <code>:rocket:</code>";
    QTest::newRow("quotes") << "> quoted\n>\n> > deeper" << "p Q1: quoted\np Q2: deeper";
    // The code is the second block of its item: it keeps the list depth but has no marker, so the
    // bullet is not drawn twice.
    QTest::newRow("list inside quote with code") << "> - item\n>\n>   ```js\n>   x()\n>   ```"
                                                 << "p L1• Q1: item\ncode[js] L1 Q1: x()";
    // A single line break joins the lines with a space; two spaces before the break turn it into
    // <br/>.
    QTest::newRow("rule and soft break") << "a\nb\n\n---\n\nc  \nd" << "p: a b\nrule\np: c<br/>d";
    // An item without text still gives an empty paragraph, since the bullet needs a block to stand
    // on.
    QTest::newRow("empty item keeps bullet") << "- \n- b" << "p L1•: \np L1•: b";
}

void TestMarkdownRenderer::rendersBlocks()
{
    QFETCH(QString, markdown);
    QFETCH(QString, expected);
    // Compares the whole description, so a block too many or too few fails like a wrong one.
    QCOMPARE(describe(MarkdownRenderer::render(markdown)), expected);
}

void TestMarkdownRenderer::neverProducesImagesOrRawTags_data()
{
    QTest::addColumn<QString>("markdown");
    QTest::newRow("img tag") << "<img src=\"http://x.test/a.png\" onerror=\"alert(1)\">";
    QTest::newRow("inline img") << "text <img src=x> more";
    QTest::newRow("image in table") << "| a |\n|---|\n| ![p](http://x.test/p.png) <iframe src=x> |";
    QTest::newRow("image in heading") << "# ![p](http://x.test/p.png)";
    QTest::newRow("style tag") << "<style>body{display:none}</style>";
}

void TestMarkdownRenderer::neverProducesImagesOrRawTags()
{
    QFETCH(QString, markdown);
    for (const MarkdownBlock& block : MarkdownRenderer::render(markdown)) {
        // Gathers each place where a block can hold inline text: its html, its table cells and its
        // segments. Markup that slipped through in just one of them would be missed otherwise.
        QStringList texts{block.html};
        for (const TableRow& row : block.rows) {
            texts += row.cells;
        }
        for (const InlineSegment& segment : block.segments) {
            texts.append(segment.text);
        }
        for (const QString& text : texts) {
            // Looks for the raw bracket: the escaped form "&lt;img" is allowed, since it shows as
            // text.
            QVERIFY2(!text.contains(QLatin1String("<img")), qPrintable(text));
            QVERIFY2(!text.contains(QLatin1String("<iframe")), qPrintable(text));
            QVERIFY2(!text.contains(QLatin1String("<style")), qPrintable(text));
        }
    }
}

void TestMarkdownRenderer::richTextShowsTheWrittenText_data()
{
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<QString>("shown");
    // The link targets that Qt finds, separated by spaces, in the order in which they first
    // appear.
    QTest::addColumn<QString>("links");
    QTest::newRow("raw html") << "a <b>x</b> &amp; <img src=y>" << "a <b>x</b> & <img src=y>" << "";
    QTest::newRow("image as link") << "see ![a cat](https://x.test/c.png)" << "see a cat" << "https://x.test/c.png";
    QTest::newRow("autolinks") << "www.example.com or me@example.org" << "www.example.com or me@example.org"
                               << "http://www.example.com mailto:me@example.org";
    // The renderer keeps a target with an unusual scheme in the html, and the text of the link
    // stays visible.
    QTest::newRow("refused link still shown") << "[open](zarn-app://x)" << "open" << "zarn-app://x";
    // The definition of the footnote is a block of its own; only the first block is looked at, so
    // its text is not in the expected string.
    QTest::newRow("emoji and footnote") << "ok :rocket:[^a]\n\n[^a]: n" << "ok 🚀[1]" << "";
    // The quote that was escaped in the html comes back as part of the address when the html is
    // read.
    QTest::newRow("quote in a link target") << "[q](http://a.test/\"x)" << "q" << "http://a.test/\"x";
}

void TestMarkdownRenderer::richTextShowsTheWrittenText()
{
    // The views show each block's html as rich text: what Qt's rich-text engine makes of it.
    QFETCH(QString, markdown);
    QFETCH(QString, shown);
    QFETCH(QString, links);
    QTextDocument document;
    document.setHtml(MarkdownRenderer::render(markdown).first().html);
    QCOMPARE(document.toPlainText(), shown);
    QStringList hrefs;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QString href = it.fragment().charFormat().anchorHref();
            // A link whose text is split into several fragments carries its address on each one;
            // it is listed once.
            if (!href.isEmpty() && !hrefs.contains(href)) {
                hrefs.append(href);
            }
        }
    }
    QCOMPARE(hrefs.join(u' '), links);
}

void TestMarkdownRenderer::inlineCodeBecomesItsOwnCard()
{
    // The inline code stands inside a bold run, so the html has to be cut in the middle of a tag
    // pair.
    const auto blocks = MarkdownRenderer::render(QStringLiteral("Run **`ls -a` now** or `pwd`"));
    QCOMPARE(blocks.size(), 1);
    const auto& segments = blocks[0].segments;
    QCOMPARE(segments.size(), 4);
    QCOMPARE(segments[0].kind, InlineSegment::Kind::Text);
    // Each text segment is complete html by itself. Bold was opened just before the code, so the
    // first segment closes it at once and ends in an empty pair.
    QCOMPARE(segments[0].text, QStringLiteral("Run <b></b>"));
    QCOMPARE(segments[1].kind, InlineSegment::Kind::Code);
    QCOMPARE(segments[1].text, QStringLiteral("ls -a"));
    // The bold run is closed before the card and opened again after it.
    QCOMPARE(segments[2].text, QStringLiteral("<b> now</b> or "));
    QCOMPARE(segments[3].kind, InlineSegment::Kind::Code);
    QCOMPARE(segments[3].text, QStringLiteral("pwd"));

    const auto single = MarkdownRenderer::render(QStringLiteral("`word`"));
    // No empty text segments are put around a paragraph that is nothing but inline code.
    QCOMPARE(single[0].segments.size(), 1);
    QCOMPARE(single[0].segments[0].kind, InlineSegment::Kind::Code);
    QCOMPARE(single[0].segments[0].text, QStringLiteral("word"));
}

void TestMarkdownRenderer::deepNestingEndsAsText_data()
{
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<QString>("innermost");
    // The tag at the end shows that text beyond the depth limit is still escaped and not passed
    // through raw.
    QTest::newRow("quotes") << QString(100000, u'>') + QStringLiteral(" deep <b>") << "deep &lt;b&gt;";
    QTest::newRow("lists") << QStringLiteral("- ").repeated(20000) + QStringLiteral("deep") << "deep";
    // Each repeat opens two levels, so 5000 repeats ask for 10000 nested emphases.
    QTest::newRow("emphasis") << QStringLiteral("*a _").repeated(5000) + QStringLiteral("deep") + QStringLiteral("_ b*").repeated(5000)
                              << "deep";
    QTest::newRow("links") << QStringLiteral("[").repeated(20000) + QStringLiteral("deep") + QStringLiteral("](u)").repeated(20000)
                           << "deep";
}

void TestMarkdownRenderer::deepNestingEndsAsText()
{
    QFETCH(QString, markdown);
    QFETCH(QString, innermost);
    // Outside input must not exhaust the stack: past a depth the rest shows as plain, escaped text.
    const auto blocks = MarkdownRenderer::render(markdown);
    QVERIFY(!blocks.isEmpty());
    // The words in the middle must survive, in the last block: reaching the limit may flatten the
    // structure but not lose the text.
    QVERIFY(blocks.last().html.contains(innermost));
    for (const MarkdownBlock& block : blocks) {
        QVERIFY(block.quoteDepth <= 64 && block.listDepth <= 64);
        // No row writes bold text in markdown, so a <b> here could only come from unescaped
        // source.
        QVERIFY(!block.html.contains(QLatin1String("<b>")));
    }
}

void TestMarkdownRenderer::streamedReplyKeepsBlockIds()
{
    // A reply with most kinds of block in it, so the pieces below end in half-written headings,
    // task boxes, fences, tables and footnotes.
    const QString reply = QStringLiteral(
        "# Plan\n\nFirst we look at the **files** in `src`:\n\n"
        "- [x] read the code\n- [ ] write tests\n  - nested one\n\n"
        "```cpp\nint main() {\n    return 0;\n}\n```\n\n"
        "| name | size |\n|:-----|-----:|\n| a.txt | 12 |\n| b.txt | 7 |\n\n"
        "> Note: see www.example.com[^1].\n\n"
        "1. one\n2. two\n\n[^1]: The site.\n\nDone :tada:");
    MarkdownBlockModel model;
    // Watches the model's signals and checks at each change that they agree with its rows; a
    // mismatch fails the test.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

    constexpr int chunks = 50;
    QStringList previousIds;
    for (int i = 1; i <= chunks; ++i) {
        // Shows the first i fiftieths of the reply. The last round, i = 50, shows all of it, which
        // the final comparison needs.
        model.setMarkdown(reply.left(reply.size() * i / chunks));
        QStringList ids;
        for (int row = 0; row < model.rowCount(); ++row) {
            ids.append(model.data(model.index(row), MarkdownBlockModel::IdRole).toString());
        }
        QCOMPARE(QSet<QString>(ids.cbegin(), ids.cend()).size(), ids.size());  // ids are unique
        // Every block before the one still growing keeps its id and its row; footnote definitions,
        // which stand last, keep their ids while blocks stream in before them.
        QStringList previousFlow;
        for (const QString& id : previousIds) {
            if (id.startsWith(QLatin1String("fn"))) {
                QVERIFY2(ids.contains(id), qPrintable(id));
            } else {
                previousFlow.append(id);
            }
        }
        // The last block is left out because it may still change its kind, and its id with it: "|
        // name | size |" is a paragraph until the line below makes it a table.
        for (int row = 0; row + 1 < previousFlow.size(); ++row) {
            // value() gives an empty string past the end, so a block that has vanished fails the
            // comparison and does not read out of range.
            QCOMPARE(ids.value(row), previousFlow[row]);
        }
        previousIds = ids;
    }
    QCOMPARE(model.blocks(), MarkdownRenderer::render(reply));
}

void TestMarkdownRenderer::streamedTextMatchesTheWholeParse_data()
{
    // The number of characters added at each step. One is the hardest case, since the text then
    // stops at every possible place.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("step");
    QTest::newRow("paragraphs, headings, a rule") << QStringLiteral("# Title\n\nFirst *one*\nstill first.\n\nSecond :tada:\n\n---\n\n## Next\nText\n\nLast") << 1;
    // A blank line does not end a list: the next lines may add a paragraph to the item or another
    // item, so the blocks before them are not finished yet.
    QTest::newRow("loose list across blank lines")
        << QStringLiteral("Intro\n\n- a\n\n- b\n\n  more of b\n\nAfter\n\n1. one\n\n2. two\n\n3) three\n\nEnd") << 1;
    // Blank lines inside a fence are code, and the three backticks inside the tilde fence do not
    // close it.
    QTest::newRow("fence with blank lines inside")
        << QStringLiteral("Code:\n\n```python\ndef f():\n\nAfter blank\n\n    return 1\n```\n\nText after\n\n~~~~\n\n```\nx\n\n~~~~\n\nDone") << 1;
    // The second fence stands at the margin, so it does not close the one inside the item: it ends
    // the list and opens a new code block.
    QTest::newRow("fence in a list item and a new one at the margin")
        << QStringLiteral("- ```\n  in item\n```\nopen at margin\n\nstill code\n```\n\nText\n\n- a\n\n  ```\n  x\n\n  y\n  ```\n\nz") << 1;
    // "lazy" has no quote sign but still continues the quoted paragraph above it.
    QTest::newRow("quotes and nested lists")
        << QStringLiteral("> quoted\n>\n> more\n\nplain\n\n> again\nlazy\n\n- a\n  - b\n\n    c\n\nd") << 1;
    QTest::newRow("indented code and a table")
        << QStringLiteral("Para\n\n    indented\n\n    still\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\nafter table\n") << 1;
    // A comment runs to its closing mark and <pre> to its closing tag, past blank lines that would
    // end other html blocks.
    QTest::newRow("raw html block with blank lines")
        << QStringLiteral("Start\n\n<!-- a comment\n\nstill comment -->\n\nText\n\n<pre>\n\nx\n</pre>\n\nEnd") << 1;
    // The definition arrives after the paragraph that uses it. Until then "[the site][s]" is plain
    // text, so a block that looked finished has to change afterwards.
    QTest::newRow("link reference defined later")
        << QStringLiteral("See [the site][s].\n\nMore text\n\n[s]: https://example.com\n\nEnd") << 1;
    // A reference becomes a number only once its definition has arrived, which again changes
    // earlier blocks.
    QTest::newRow("footnotes") << QStringLiteral("Claim[^1].\n\nOther[^2]\n\n[^2]: two\n\n[^1]: one\n\nEnd") << 1;
    // "Heading" is a paragraph until the line of equals signs below it arrives, so a paragraph can
    // still turn into a heading.
    QTest::newRow("setext heading and emphasis across lines")
        << QStringLiteral("Heading\n=======\n\n**bold\nstill bold**\n\nA\n---\n\n_x_\n\n`code\n\nnot code`") << 1;
    // A longer text in steps of 37 characters, so one step can finish several blocks and begin
    // another.
    QTest::newRow("a reply in large pieces")
        << QStringLiteral("Here you go:\n\n```cpp\nint main() { return 0; }\n```\n\nThen **run** it.\n\n- [x] build\n- [ ] test\n\nDone.")
               .repeated(6)
        << 37;
}

void TestMarkdownRenderer::streamedTextMatchesTheWholeParse()
{
    // Whatever the finished blocks are, every step shows exactly what parsing the whole text shows.
    QFETCH(QString, text);
    QFETCH(int, step);
    MarkdownBlockModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Runs one step past the size so that the last round shows the whole text: with 100 characters
    // and a step of 37 the ends are 1, 38, 75 and 112, and left() stops at the end of the text.
    for (qsizetype end = 1; end < text.size() + step; end += step) {
        const QString shown = text.left(end);
        model.setMarkdown(shown);
        // The blocks must be ready when setMarkdown() returns, or the comparison below would look
        // at the previous ones.
        QVERIFY(!model.rendering());
        if (model.blocks() != MarkdownRenderer::render(shown)) {
            // Reports the exact beginning of the text that differs, which a plain comparison of
            // the lists would not show.
            QFAIL(qPrintable(QStringLiteral("differs after %1 characters: %2").arg(end).arg(shown)));
        }
    }
}

void TestMarkdownRenderer::finishedBlocksAreNotParsedAgain()
{
    // A long reply streamed on: each step is parsed on this thread, though the whole text is far past
    // the size that is otherwise parsed in the background, since only its end is parsed again.
    MarkdownBlockModel model;
    // The first ten paragraphs are 27 characters long with their blank lines, so the eighth step
    // already makes 216 and passes the threshold. From there on the model stays on this thread
    // only because the newly parsed end is short.
    model.setBackgroundThreshold(200);
    QString text;
    for (int i = 0; i < 100; ++i) {
        text += QStringLiteral("Paragraph %1 of the reply.\n\n").arg(i);
        model.setMarkdown(text);
        QVERIFY(!model.rendering());
    }
    QCOMPARE(model.rowCount(), 100);
    QCOMPARE(model.blocks(), MarkdownRenderer::render(text));
    // A text that does not continue the last one is parsed whole again.
    model.setMarkdown(QStringLiteral("Other"));
    QCOMPARE(model.rowCount(), 1);
    // Numbering starts again at 0, so the new block does not carry on an id from the old text.
    QCOMPARE(model.blocks().first().id, QStringLiteral("0:p"));
}

void TestMarkdownRenderer::growingParagraphOnlyChangesData()
{
    MarkdownBlockModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Set before the spies are made, so the first filling of the model is not counted.
    model.setMarkdown(QStringLiteral("Intro.\n\nThe answer"));
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setMarkdown(QStringLiteral("Intro.\n\nThe answer is"));
    model.setMarkdown(QStringLiteral("Intro.\n\nThe answer is **42**"));
    QCOMPARE(removed.size(), 0);
    QCOMPARE(inserted.size(), 0);
    // One signal for each of the two updates.
    QCOMPARE(changed.size(), 2);
    for (const auto& args : changed) {
        QCOMPARE(args.at(0).toModelIndex().row(), 1);  // never the unchanged first block
        // Only the roles that changed: the text, not the list, table or code roles of the row.
        const QList<int> roles = args.at(2).value<QList<int>>();
        // Both change, since the new words are in the html and in the text without markup. In the
        // second update the html gains <b>42</b> and the plain text just 42.
        QVERIFY(roles.contains(MarkdownBlockModel::HtmlRole));
        QVERIFY(roles.contains(MarkdownBlockModel::PlainRole));
        QVERIFY(!roles.contains(MarkdownBlockModel::CellsRole));
        QVERIFY(!roles.contains(MarkdownBlockModel::KindRole));
    }
    model.setMarkdown(QStringLiteral("Intro.\n\nThe answer is **42**\n\n- a"));
    // The list adds one row at the end; the paragraph above it keeps its row.
    QCOMPARE(inserted.size(), 1);
    model.setMarkdown(QString());
    QCOMPARE(model.rowCount(), 0);
}

void TestMarkdownRenderer::modelRolesCarryTheBlock()
{
    MarkdownBlockModel model;
    // Three blocks in one text: a task item with inline code, a table with two aligned columns and
    // a fence without an end.
    model.setMarkdown(QStringLiteral("- [x] `a` b\n\n| x | y |\n|:-:|--:|\n| 1 | 2 |\n\n```rust\nfn\n"));
    QCOMPARE(model.rowCount(), 3);
    const QHash<int, QByteArray> names = model.roleNames();
    QCOMPARE(names.value(MarkdownBlockModel::KindRole), QByteArray("kind"));
    const QModelIndex item = model.index(0);
    QCOMPARE(model.data(item, MarkdownBlockModel::KindRole).toInt(), int(MarkdownBlockModel::Paragraph));
    QCOMPARE(model.data(item, MarkdownBlockModel::TaskRole).toInt(), int(MarkdownBlockModel::DoneTask));
    QCOMPARE(model.data(item, MarkdownBlockModel::ListMarkerRole).toString(), QStringLiteral("•"));
    QVERIFY(model.data(item, MarkdownBlockModel::HasInlineCodeRole).toBool());
    const auto segments = model.data(item, MarkdownBlockModel::SegmentsRole).value<QList<MarkdownSegment>>();
    // The code "a" and the text after it. The code comes first, with no empty text segment before
    // it.
    QCOMPARE(segments.size(), 2);
    QVERIFY(segments[0].code);
    QVERIFY(!segments[1].code);
    const QModelIndex table = model.index(1);
    QCOMPARE(model.data(table, MarkdownBlockModel::KindRole).toInt(), int(MarkdownBlockModel::Table));
    QCOMPARE(model.data(table, MarkdownBlockModel::ColumnsRole).toInt(), 2);
    // Row by row, each cell with its row's header flag and its column's alignment.
    const auto cells = model.data(table, MarkdownBlockModel::CellsRole).value<QList<MarkdownTableCell>>();
    // The header row is included, so two rows of two columns give four cells, and the cell of a
    // row and column is at row * 2 + column: index 2 is the first body cell.
    QCOMPARE(cells.size(), 4);
    QCOMPARE(cells[0].html, QStringLiteral("x"));
    QVERIFY(cells[0].header && cells[1].header && !cells[2].header);
    QCOMPARE(cells[2].html, QStringLiteral("1"));
    // The alignment comes from the column and applies to body cells too, as a Qt alignment flag
    // stored in an int.
    QCOMPARE(cells[2].horizontalAlignment, int(Qt::AlignHCenter));
    QCOMPARE(cells[3].horizontalAlignment, int(Qt::AlignRight));
    QCOMPARE(model.data(model.index(2), MarkdownBlockModel::KindRole).toInt(), int(MarkdownBlockModel::Code));
    const QModelIndex code = model.index(2);
    // The line break that ends the code is not part of it.
    QCOMPARE(model.data(code, MarkdownBlockModel::CodeRole).toString(), QStringLiteral("fn"));
    QCOMPARE(model.data(code, MarkdownBlockModel::LanguageRole).toString(), QStringLiteral("rust"));
    QVERIFY(model.data(code, MarkdownBlockModel::FenceOpenRole).toBool());
}

void TestMarkdownRenderer::longTextParsesOffTheUiThread()
{
    MarkdownBlockModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Far below the length of the texts in the loop, each of which has more than 40 paragraphs,
    // and far above "short".
    model.setBackgroundThreshold(100);
    model.setMarkdown(QStringLiteral("short"));
    QCOMPARE(model.rowCount(), 1);
    QVERIFY(!model.rendering());

    // Several long texts in a row: the model ends on the newest one only.
    for (int i = 1; i <= 5; ++i) {
        QString text;
        // The count grows with i so that the rounds can be told apart: the fifth text has 45
        // paragraphs, "para 0" to "para 44", as checked below.
        for (int p = 0; p < 40 + i; ++p) {
            text += QStringLiteral("para %1\n\n").arg(p);
        }
        model.setMarkdown(text);
        // The call returns while the parse is still running.
        QVERIFY(model.rendering());
    }
    QCOMPARE(model.rowCount(), 1);  // the previous blocks stay until the new ones are ready
    QTRY_VERIFY(!model.rendering());
    QCOMPARE(model.rowCount(), 45);
    QCOMPARE(model.blocks().last().html, QStringLiteral("para 44"));

    // Back to a short text while a long one is still parsing: the short one wins.
    model.setMarkdown(QStringLiteral("x\n\n").repeated(200));
    // Does not continue the long text, so it is parsed whole, but it is short enough to be done
    // within the call.
    model.setMarkdown(QStringLiteral("done"));
    QVERIFY(!model.rendering());
    QCOMPARE(model.rowCount(), 1);
    // Gives the abandoned parse time to deliver. Its late result must not replace the newer text.
    QTest::qWait(50);
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.blocks().first().html, QStringLiteral("done"));
}

void TestMarkdownRenderer::growingTextIsCutOnlyBeforeFinishedBlocks_data()
{
    // Where a streamed text may be cut into finished blocks and the open rest, named by the first line
    // of the rest after each cut.
    QTest::addColumn<QString>("text");
    // The start of the text is never listed, so a text that is one open block has no cuts at all.
    QTest::addColumn<QStringList>("cuts");
    QTest::newRow("a piece inside a paragraph") << QStringLiteral("One paragraph, still grow") << QStringList();
    QTest::newRow("a soft break stays in the paragraph") << QStringLiteral("One\nTwo") << QStringList();
    QTest::newRow("a new paragraph after a blank line")
        << QStringLiteral("One.\n\nTwo is gro") << QStringList{QStringLiteral("Two is gro")};
    QTest::newRow("a heading after a blank line")
        << QStringLiteral("Text.\n\n## Next") << QStringList{QStringLiteral("## Next")};
    // The blank line inside the fence is code and no place to cut. The only cut is before the
    // fence, where the paragraph has ended.
    QTest::newRow("a piece that opens a code fence")
        << QStringLiteral("One.\n\n```py\nx = 1\n\ny") << QStringList{QStringLiteral("```py")};
    QTest::newRow("a piece that closes a code fence")
        << QStringLiteral("One.\n\n```py\nx = 1\n\ny\n```\n\nAfter")
        << QStringList{QStringLiteral("```py"), QStringLiteral("After")};
    // Three backticks do not close a fence opened with four, so the rest is still code and nothing
    // may be cut off.
    QTest::newRow("a fence that is not closed by a shorter one")
        << QStringLiteral("````\na\n```\n\nstill code") << QStringList();
    // There is no cut before a list, an indented line or a quote, even after a blank line. Leaving
    // a cut out only means parsing more again, while one too many would change the result.
    QTest::newRow("a piece that starts a list") << QStringLiteral("Intro.\n\n- item") << QStringList();
    QTest::newRow("a paragraph after a list may still belong to its item")
        << QStringLiteral("- item\n\n  more of it") << QStringList();
    QTest::newRow("an indented line is code or a continuation") << QStringLiteral("One.\n\n    code") << QStringList();
    QTest::newRow("a quote") << QStringLiteral("One.\n\n> quoted") << QStringList();
    QTest::newRow("several paragraphs")
        << QStringLiteral("A.\n\nB.\n\n# C\n\nD")
        << QStringList{QStringLiteral("B."), QStringLiteral("# C"), QStringLiteral("D")};
}

void TestMarkdownRenderer::growingTextIsCutOnlyBeforeFinishedBlocks()
{
    QFETCH(QString, text);
    QFETCH(QStringList, cuts);
    QStringList found;
    for (const qsizetype start : MarkdownRenderer::blockStarts(text, 0)) {
        // blockStarts() gives positions in the text; the first line from each position on names
        // the cut.
        found.append(text.sliced(start).section(u'\n', 0, 0));
    }
    QCOMPARE(found, cuts);
    // Whatever is cut off renders as the whole text does.
    MarkdownBlockModel model;
    // Grows the text by one character at a time, so the model meets each cut at the moment it
    // becomes possible.
    for (qsizetype end = 1; end <= text.size(); ++end) {
        model.setMarkdown(text.left(end));
    }
    QCOMPARE(model.blocks(), MarkdownRenderer::render(text));
}

void TestMarkdownRenderer::writtenBlockTextMatchesTheWholeParse_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    // The value that write() has to return: true when the new piece was added at the end of the
    // document, false when it had to be written in another way. The content must be right in both
    // cases.
    QTest::addColumn<bool>("appended");
    QTest::newRow("a word inside a paragraph") << QStringLiteral("The answer") << QStringLiteral("The answer is") << true;
    QTest::newRow("letters of a word") << QStringLiteral("The ans") << QStringLiteral("The answer") << true;
    QTest::newRow("right-to-left words") << QStringLiteral("مرحبا") << QStringLiteral("مرحبا بالعالم") << true;
    QTest::newRow("an emoji") << QStringLiteral("Done") << QStringLiteral("Done 🎉") << true;
    // After bold text a space is not appended, whereas letters that follow the closing tag
    // directly are, as in the next row.
    QTest::newRow("words after bold")
        << QStringLiteral("word <b>bold</b>") << QStringLiteral("word <b>bold</b> more") << false;
    QTest::newRow("letters after bold") << QStringLiteral("<b>bold</b>") << QStringLiteral("<b>bold</b>ly") << true;
    // The new digit stands before the closing tag, so the new html does not begin with the old
    // one, although the shown text only grows at its end.
    QTest::newRow("bold that grows") << QStringLiteral("is <b>4</b>") << QStringLiteral("is <b>42</b>") << false;
    QTest::newRow("an entity") << QStringLiteral("a") << QStringLiteral("a &amp; b") << false;
    QTest::newRow("a new tag") << QStringLiteral("a") << QStringLiteral("a <i>b</i>") << false;
    // Html joins several spaces into one, so adding the source characters as they are would give a
    // different text. The rows with a space at the end, a no-break space and a tab guard against
    // the same kind of difference.
    QTest::newRow("two spaces") << QStringLiteral("a") << QStringLiteral("a  b") << false;
    QTest::newRow("a space at the end") << QStringLiteral("a") << QStringLiteral("a b ") << false;
    QTest::newRow("a line break") << QStringLiteral("a") << QStringLiteral("a<br/>b") << false;
    QTest::newRow("a no-break space") << QStringLiteral("a") << QStringLiteral("a\u00a0b") << false;
    QTest::newRow("a tab") << QStringLiteral("a") << QStringLiteral("a\tb") << false;
    // There is no earlier text to continue, so the first piece goes through the html parser.
    QTest::newRow("the first text") << QString() << QStringLiteral("Hello") << false;
    QTest::newRow("a text that does not continue") << QStringLiteral("abc") << QStringLiteral("xyz") << false;
    QTest::newRow("a shorter text") << QStringLiteral("abc def") << QStringLiteral("abc") << false;
}

void TestMarkdownRenderer::writtenBlockTextMatchesTheWholeParse()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(bool, appended);
    const QString css = QStringLiteral("a { color: #336699; text-decoration: none; } code { font-family: monospace; }");
    QTextDocument written;
    // A default style sheet applies only to html that is set afterwards, so both documents get it
    // before any content.
    written.setDefaultStyleSheet(css);
    // Brings the document into the state that the next call is told about: write() is given the
    // old html and the new one.
    BlockTextWriter::write(&written, QString(), before);
    QCOMPARE(BlockTextWriter::write(&written, before, after), appended);
    QTextDocument whole;
    whole.setDefaultStyleSheet(css);
    whole.setHtml(after);
    QCOMPARE(written.toPlainText(), whole.toPlainText());
    // The plain text shows lost or added characters; the html also shows wrong formats, such as
    // appended letters that are not bold like their neighbours in the whole parse.
    QCOMPARE(written.toHtml(), whole.toHtml());
    // Text written by the program must not become a step that the user can undo.
    QVERIFY(!written.isUndoAvailable());
}

// The writer takes its block from its row of the model, in C++, and measures the plain text only
// while asked to.
void TestMarkdownRenderer::writerFollowsItsBlockRow()
{
    MarkdownBlockModel model;
    model.setMarkdown(QStringLiteral("First paragraph.\n\nThe *answer*"));
    BlockTextWriter writer;
    writer.setBlocks(&model);
    writer.setRow(1);
    QCOMPARE(writer.html(), model.blocks().at(1).html);
    // Counts the shown text without markup: "The answer" has 10 characters, while its html also
    // holds the tags.
    QCOMPARE(writer.plainLength(), 10);
    // Still 0, because nothing has switched measuring on.
    QCOMPARE(writer.plainWidth(), 0.0);
    QFont font;
    font.setPixelSize(16);
    writer.setFont(font);
    writer.setMeasuring(true);
    // Made from the same font as the writer's, so the expected width holds on a machine with other
    // fonts too.
    const QFontMetricsF metrics(font);
    QCOMPARE(writer.plainWidth(), metrics.horizontalAdvance(QStringLiteral("The answer")));

    // A streamed piece reaches the writer of its row.
    QSignalSpy html(&writer, &BlockTextWriter::htmlChanged);
    model.setMarkdown(QStringLiteral("First paragraph.\n\nThe *answer* is"));
    // Exactly one signal for one streamed piece, or views would lay out the same text twice.
    QCOMPARE(html.count(), 1);
    QCOMPARE(writer.html(), model.blocks().at(1).html);
    QCOMPARE(writer.plainLength(), 13);
    QCOMPARE(writer.plainWidth(), metrics.horizontalAdvance(QStringLiteral("The answer is")));

    // Not measuring: the width stays as it was.
    writer.setMeasuring(false);
    model.setMarkdown(QStringLiteral("First paragraph.\n\nThe *answer* is 42"));
    // The length follows the text even when measuring is off: "The answer is 42" has 16
    // characters.
    QCOMPARE(writer.plainLength(), 16);
    QCOMPARE(writer.plainWidth(), metrics.horizontalAdvance(QStringLiteral("The answer is")));

    // Another row's change does not reach it; a new row does.
    html.clear();
    // Only the full stop of the first paragraph changes, so row 1 keeps its text and its writer
    // must stay silent.
    model.setMarkdown(QStringLiteral("First paragraph!\n\nThe *answer* is 42"));
    QCOMPARE(html.count(), 0);
    writer.setRow(0);
    QCOMPARE(writer.html(), model.blocks().at(0).html);
    // "First paragraph!" happens to have 16 characters as well, so it is the html compared above
    // that proves the change of row.
    QCOMPARE(writer.plainLength(), 16);
}

#endif

// Text documents and font metrics need the GUI application that this main function creates.
QTEST_MAIN(TestMarkdownRenderer)
#include "test_markdown_renderer.moc"

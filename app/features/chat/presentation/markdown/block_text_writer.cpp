#include "block_text_writer.h"

#include <QFontMetricsF>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace zarn {

BlockTextWriter::BlockTextWriter(QObject* parent)
    : QObject(parent)
{
}

QTextDocument* BlockTextWriter::target() const
{
    return m_quickDocument ? m_quickDocument->textDocument() : nullptr;
}

void BlockTextWriter::setDocument(QQuickTextDocument* document)
{
    if (document == m_quickDocument) {
        return;
    }
    m_quickDocument = document;
    Q_EMIT documentChanged();
    writeWhole();
}

void BlockTextWriter::setStyleSheet(const QString& styleSheet)
{
    if (styleSheet == m_styleSheet) {
        return;
    }
    m_styleSheet = styleSheet;
    Q_EMIT styleSheetChanged();
    writeWhole();
}

void BlockTextWriter::setBlocks(MarkdownBlockModel* blocks)
{
    if (blocks == m_blocks) {
        return;
    }
    if (m_blocks) {
        m_blocks->disconnect(this);
    }
    m_blocks = blocks;
    if (m_blocks) {
        connect(m_blocks, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& top, const QModelIndex& bottom, const QList<int>& roles) {
                    if (m_row < top.row() || m_row > bottom.row()) {
                        return;
                    }
                    if (roles.isEmpty() || roles.contains(MarkdownBlockModel::HtmlRole)
                        || roles.contains(MarkdownBlockModel::PlainRole)) {
                        pull();
                    }
                });
        connect(m_blocks, &QAbstractItemModel::modelReset, this, &BlockTextWriter::pull);
    }
    Q_EMIT blocksChanged();
    pull();
}

void BlockTextWriter::setRow(int row)
{
    if (row == m_row) {
        return;
    }
    m_row = row;
    Q_EMIT rowChanged();
    pull();
}

void BlockTextWriter::setFont(const QFont& font)
{
    if (font == m_font) {
        return;
    }
    m_font = font;
    m_measured = false;
    Q_EMIT fontChanged();
    measure();
}

void BlockTextWriter::setMeasuring(bool measuring)
{
    if (measuring == m_measuring) {
        return;
    }
    m_measuring = measuring;
    Q_EMIT measuringChanged();
    measure();
}

void BlockTextWriter::pull()
{
    if (!m_blocks || m_row < 0 || m_row >= m_blocks->blocks().size()) {
        return;
    }
    const MarkdownBlock& block = m_blocks->blocks().at(m_row);
    if (block.plain != m_plain) {
        const bool lengthChanged = block.plain.size() != m_plain.size();
        m_plain = block.plain;
        m_measured = false;
        if (lengthChanged) {
            Q_EMIT plainLengthChanged();
        }
        measure();
    }
    if (block.html != m_html) {
        const QString before = m_html;
        m_html = block.html;
        Q_EMIT htmlChanged();
        if (QTextDocument* document = target()) {
            write(document, before, m_html);
        }
    }
}

void BlockTextWriter::measure()
{
    if (!m_measuring || m_measured) {
        return;
    }
    m_measured = true;
    const qreal width = QFontMetricsF(m_font).horizontalAdvance(m_plain);
    if (width != m_plainWidth) {
        m_plainWidth = width;
        Q_EMIT plainWidthChanged();
    }
}

void BlockTextWriter::writeWhole()
{
    QTextDocument* document = target();
    if (!document) {
        return;
    }
    // Set before the text: the parse applies the default sheet of the moment.
    document->setDefaultStyleSheet(m_styleSheet);
    write(document, QString(), m_html);
}

bool BlockTextWriter::appendsAsPlainText(QStringView html, QStringView tail)
{
    if (tail.isEmpty()) {
        return false;
    }
    // The parser folds runs of spaces into one and drops them at the end of the text, so a tail that
    // starts or ends with a space, or holds two in a row, is left to it.
    const bool spaceBefore = html.isEmpty() || html.back() == u' ' || html.endsWith(u'>');
    if ((spaceBefore && tail.front() == u' ') || tail.back() == u' ') {
        return false;
    }
    QChar previous;
    for (const QChar c : tail) {
        if (c == u'<' || c == u'&' || c == u'>') {
            return false;
        }
        if (c == u' ') {
            if (previous == u' ') {
                return false;
            }
        } else if (c.isSpace() || c.unicode() < 0x20 || c.category() == QChar::Other_Control) {
            return false;
        }
        previous = c;
    }
    return true;
}

bool BlockTextWriter::write(QTextDocument* document, const QString& before, const QString& html)
{
    // A read-only text keeps no undo history (it would grow with every piece).
    document->setUndoRedoEnabled(false);
    if (!before.isEmpty() && !document->isEmpty() && html.size() > before.size() && html.startsWith(before)) {
        const QStringView tail = QStringView(html).sliced(before.size());
        if (appendsAsPlainText(before, tail)) {
            // Text outside any element carries no format of its own. Inside an edit block the cursor
            // leaves its x position for later: outside one, it would shape the whole paragraph again
            // right after the document's own layout did (the layout keeps no glyphs).
            QTextCursor cursor(document);
            cursor.beginEditBlock();
            cursor.movePosition(QTextCursor::End);
            cursor.insertText(tail.toString(), QTextCharFormat());
            cursor.endEditBlock();
            return true;
        }
    }
    document->setHtml(html);
    return false;
}

}  // namespace zarn

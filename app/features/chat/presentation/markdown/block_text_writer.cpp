#include "block_text_writer.h"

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

void BlockTextWriter::setHtml(const QString& html)
{
    if (html == m_html) {
        return;
    }
    const QString before = m_html;
    m_html = html;
    Q_EMIT htmlChanged();
    if (QTextDocument* document = target()) {
        write(document, before, html);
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

#pragma once

#include "markdown_block_model.h"

#include <QtQml/qqmlregistration.h>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QQuickTextDocument>
#include <QString>
#include <QStringView>

class QTextDocument;

namespace zarn {

// Puts one Markdown block's text into a read-only TextEdit and tells the edit's measures. The block
// comes from its row of a MarkdownBlockModel, read in C++: a block growing while a reply streams
// costs no copy of its text into the script engine. The style sheet is the document's default,
// parsed once, instead of a copy in every text. A block that grows by plain words at its end only
// has those words appended: neither the block's rich text nor the style sheet is parsed again, and
// a selection in the block survives. Anything else (markup in the new words, a change earlier in the
// block) is written whole. While `measuring`, `plainWidth` is the block's plain text measured in
// `font` on one line (what the edit's own implicit width would cost a second layout for).
//
// The TextEdit must not bind its own `text`, and the document is handed over once the TextEdit is
// complete (it sets its initial text then).
class BlockTextWriter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickTextDocument* document READ document WRITE setDocument NOTIFY documentChanged)
    Q_PROPERTY(QString styleSheet READ styleSheet WRITE setStyleSheet NOTIFY styleSheetChanged)
    Q_PROPERTY(zarn::MarkdownBlockModel* blocks READ blocks WRITE setBlocks NOTIFY blocksChanged)
    Q_PROPERTY(int row READ row WRITE setRow NOTIFY rowChanged)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY fontChanged)
    Q_PROPERTY(bool measuring READ measuring WRITE setMeasuring NOTIFY measuringChanged)
    // What the document holds.
    Q_PROPERTY(QString html READ html NOTIFY htmlChanged)
    Q_PROPERTY(int plainLength READ plainLength NOTIFY plainLengthChanged)
    Q_PROPERTY(qreal plainWidth READ plainWidth NOTIFY plainWidthChanged)

public:
    explicit BlockTextWriter(QObject* parent = nullptr);

    QQuickTextDocument* document() const { return m_quickDocument; }
    void setDocument(QQuickTextDocument* document);
    QString styleSheet() const { return m_styleSheet; }
    void setStyleSheet(const QString& styleSheet);
    MarkdownBlockModel* blocks() const { return m_blocks; }
    void setBlocks(MarkdownBlockModel* blocks);
    int row() const { return m_row; }
    void setRow(int row);
    QFont font() const { return m_font; }
    void setFont(const QFont& font);
    bool measuring() const { return m_measuring; }
    void setMeasuring(bool measuring);
    QString html() const { return m_html; }
    int plainLength() const { return static_cast<int>(m_plain.size()); }
    qreal plainWidth() const { return m_plainWidth; }

    // Whether `tail`, added to the rich text `html`, reads as the same plain characters in the
    // document: no markup, no entity, no white space the parser would fold or drop.
    static bool appendsAsPlainText(QStringView html, QStringView tail);
    // Writes `html` into `document` as `before` grew into it: appended when it can be, whole otherwise.
    // True when it was appended.
    static bool write(QTextDocument* document, const QString& before, const QString& html);

Q_SIGNALS:
    void documentChanged();
    void styleSheetChanged();
    void blocksChanged();
    void rowChanged();
    void fontChanged();
    void measuringChanged();
    void htmlChanged();
    void plainLengthChanged();
    void plainWidthChanged();

private:
    QTextDocument* target() const;
    void writeWhole();
    // Takes the row's block from the model (on a change of the row or of its data).
    void pull();
    void measure();

    QPointer<QQuickTextDocument> m_quickDocument;
    QString m_styleSheet;
    QPointer<MarkdownBlockModel> m_blocks;
    int m_row = -1;
    QFont m_font;
    bool m_measuring = false;
    QString m_html;
    QString m_plain;
    qreal m_plainWidth = 0;
    // m_plainWidth is that of m_plain in m_font.
    bool m_measured = false;
};

}  // namespace zarn

#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QQuickTextDocument>
#include <QString>
#include <QStringView>

class QTextDocument;

namespace zarn {

// Writes one Markdown block's rich text into the document of a read-only TextEdit. The style sheet is
// the document's default, parsed once, instead of a copy in every text. A block that grows by plain
// words at its end (a reply streaming) only has those words appended: neither the block's rich text
// nor the style sheet is parsed again, and a selection in the block survives. Anything else (markup
// in the new words, a change earlier in the block) is written whole.
//
// The TextEdit must not bind its own `text`, and the document is handed over once the TextEdit is
// complete (it sets its initial text then).
class BlockTextWriter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickTextDocument* document READ document WRITE setDocument NOTIFY documentChanged)
    Q_PROPERTY(QString styleSheet READ styleSheet WRITE setStyleSheet NOTIFY styleSheetChanged)
    Q_PROPERTY(QString html READ html WRITE setHtml NOTIFY htmlChanged)

public:
    explicit BlockTextWriter(QObject* parent = nullptr);

    QQuickTextDocument* document() const { return m_quickDocument; }
    void setDocument(QQuickTextDocument* document);
    QString styleSheet() const { return m_styleSheet; }
    void setStyleSheet(const QString& styleSheet);
    QString html() const { return m_html; }
    void setHtml(const QString& html);

    // Whether `tail`, added to the rich text `html`, reads as the same plain characters in the
    // document: no markup, no entity, no white space the parser would fold or drop.
    static bool appendsAsPlainText(QStringView html, QStringView tail);
    // Writes `html` into `document` as `before` grew into it: appended when it can be, whole otherwise.
    // True when it was appended.
    static bool write(QTextDocument* document, const QString& before, const QString& html);

Q_SIGNALS:
    void documentChanged();
    void styleSheetChanged();
    void htmlChanged();

private:
    QTextDocument* target() const;
    void writeWhole();

    QPointer<QQuickTextDocument> m_quickDocument;
    QString m_styleSheet;
    QString m_html;
};

}  // namespace zarn

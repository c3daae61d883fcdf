#pragma once

#include "markdown_block.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>

namespace zarn {

// The blocks of one Markdown text as a list model for the message views. Setting a new text (a reply
// growing while it streams) diffs the blocks by id: unchanged blocks emit nothing, changed ones emit
// dataChanged, so their delegates and any state in them survive.
class MarkdownBlockModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(QString markdown READ markdown WRITE setMarkdown NOTIFY markdownChanged)
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        KindRole,           // "paragraph", "heading", "code", "table", "rule"
        HtmlRole,           // escaped rich text (paragraphs, headings)
        SegmentsRole,       // [{kind: "text"|"code", text}] for paragraphs
        HasInlineCodeRole,  // the paragraph holds at least one inline code card
        HeadingLevelRole,
        ListDepthRole,
        ListMarkerRole,
        TaskRole,  // "", "unchecked", "checked"
        QuoteDepthRole,
        FootnoteLabelRole,
        InFootnoteRole,
        CodeRole,
        LanguageRole,
        FenceOpenRole,
        RowsRole,        // [{header: bool, cells: [rich text]}]
        AlignmentsRole,  // ["left"|"center"|"right"|""] per column
    };
    Q_ENUM(Role)

    explicit MarkdownBlockModel(QObject* parent = nullptr);

    QString markdown() const { return m_markdown; }
    void setMarkdown(const QString& markdown);
    // Replaces the blocks directly (used by setMarkdown and by tests).
    void setBlocks(const QList<MarkdownBlock>& blocks);
    const QList<MarkdownBlock>& blocks() const { return m_blocks; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    static QString kindName(MarkdownBlock::Kind kind);

Q_SIGNALS:
    void markdownChanged();
    void countChanged();

private:
    QString m_markdown;
    QList<MarkdownBlock> m_blocks;
};

}  // namespace zarn

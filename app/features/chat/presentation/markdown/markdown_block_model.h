#pragma once

#include "markdown_block.h"

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QFutureWatcher>
#include <QList>
#include <QString>

namespace zarn {

// A paragraph's piece for the views: text, or inline code drawn as its own card.
struct MarkdownSegment {
    Q_GADGET
    QML_VALUE_TYPE(markdownSegment)
    Q_PROPERTY(bool code MEMBER code)
    Q_PROPERTY(QString text MEMBER text)
public:
    bool code = false;
    QString text;  // escaped rich text, or the code itself
    bool operator==(const MarkdownSegment&) const = default;
};

// One cell of a table, row by row: its rich text, whether its row is the header, and the column's
// alignment in `Text` terms (Qt.AlignLeft unless the table says otherwise; mirrored right to left).
struct MarkdownTableCell {
    Q_GADGET
    QML_VALUE_TYPE(markdownTableCell)
    Q_PROPERTY(QString html MEMBER html)
    Q_PROPERTY(bool header MEMBER header)
    Q_PROPERTY(int horizontalAlignment MEMBER horizontalAlignment)
public:
    QString html;
    bool header = false;
    int horizontalAlignment = Qt::AlignLeft;
    bool operator==(const MarkdownTableCell&) const = default;
};

// The blocks of one Markdown text as a list model for the message views. Setting a new text (a reply
// growing while it streams) diffs the blocks by id: unchanged blocks emit nothing, changed ones emit
// dataChanged, so their delegates and any state in them survive. A long text is parsed on a pool
// thread (the parser's table extension slows down badly on some inputs) and its blocks arrive when
// ready; the blocks shown meanwhile are those of the previous text. A text that grows at its end (a
// streamed reply) keeps the blocks it has finished and re-parses only what comes after the last of
// them, so a piece costs the same however long the reply already is.
class MarkdownBlockModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString markdown READ markdown WRITE setMarkdown NOTIFY markdownChanged)
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
    Q_PROPERTY(bool rendering READ rendering NOTIFY renderingChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        KindRole,           // a BlockKind
        HtmlRole,           // escaped rich text (paragraphs, headings)
        SegmentsRole,       // list<markdownSegment> for paragraphs
        HasInlineCodeRole,  // the paragraph holds at least one inline code card
        HeadingLevelRole,
        ListDepthRole,
        ListMarkerRole,
        TaskRole,  // a TaskMark
        QuoteDepthRole,
        FootnoteLabelRole,
        InFootnoteRole,
        CodeRole,
        LanguageRole,
        FenceOpenRole,
        CellsRole,       // list<markdownTableCell>, row by row
        ColumnsRole,     // cells per table row
        PlainRole,       // the text without markup (paragraphs, headings)
    };
    Q_ENUM(Role)

    // What a block is; the views pick its piece by it.
    enum BlockKind { Paragraph, Heading, Code, Table, Rule };
    Q_ENUM(BlockKind)
    // A task list item's box.
    enum TaskMark { NoTask, OpenTask, DoneTask };
    Q_ENUM(TaskMark)

    explicit MarkdownBlockModel(QObject* parent = nullptr);
    ~MarkdownBlockModel() override;

    // Texts longer than this many characters are parsed off the UI thread.
    static constexpr qsizetype kDefaultBackgroundThreshold = 32 * 1024;
    void setBackgroundThreshold(qsizetype characters) { m_backgroundThreshold = characters; }
    bool rendering() const { return m_rendering; }

    QString markdown() const { return m_markdown; }
    void setMarkdown(const QString& markdown);
    // Replaces the blocks directly (used by setMarkdown and by tests).
    void setBlocks(const QList<MarkdownBlock>& blocks);
    const QList<MarkdownBlock>& blocks() const { return m_blocks; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    static BlockKind blockKind(MarkdownBlock::Kind kind);
    static QList<MarkdownTableCell> tableCells(const MarkdownBlock& block);
    // The roles whose values differ between two versions of a block.
    static QList<int> changedRoles(const MarkdownBlock& before, const MarkdownBlock& after);

Q_SIGNALS:
    void markdownChanged();
    void countChanged();
    void renderingChanged();

private:
    void setRendering(bool rendering);
    void startBackgroundParse();
    // Parses the text after the finished blocks on this thread, finishing those blocks that can be;
    // false when the text must be parsed whole instead.
    bool renderIncrementally(const QString& markdown);
    void forgetFinishedBlocks();

    QString m_markdown;
    QList<MarkdownBlock> m_blocks;
    qsizetype m_backgroundThreshold = kDefaultBackgroundThreshold;
    quint64 m_generation = 0;
    bool m_rendering = false;
    QFutureWatcher<QList<MarkdownBlock>>* m_watcher = nullptr;
    bool m_backgroundWanted = false;

    // The finished blocks of the text's first m_finishedLength characters, and how many top-level
    // blocks they came from.
    qsizetype m_finishedLength = 0;
    QList<MarkdownBlock> m_finishedBlocks;
    int m_finishedTopLevel = 0;
    // The text up to m_checkedLength holds nothing that stops it being parsed in pieces.
    qsizetype m_checkedLength = 0;
    bool m_splittable = true;
};

}  // namespace zarn

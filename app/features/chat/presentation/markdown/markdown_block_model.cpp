/*
 * Keeps a list model of rendered Markdown blocks in step with a text that may grow piece by piece.
 * A new text is first tried incrementally, parsing only what follows the finished blocks; failing
 * that, it is parsed whole, at once when short and on a pool thread when long. Each result goes
 * through one diff that changes only the rows that differ. A generation number ties a background
 * parse to its text, so a late result for an older text is never shown.
 */
#include "markdown_block_model.h"

#include "markdown_renderer.h"

#include <QPromise>
#include <QSet>
#include <QThreadPool>
#include <algorithm>
#include <memory>

namespace zarn {

MarkdownBlockModel::MarkdownBlockModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

MarkdownBlockModel::~MarkdownBlockModel()
{
    // A parse still running finishes on its own; nobody waits for its result.
    if (m_watcher) {
        // The watcher is a child and outlives this body, so its finished signal must no longer
        // reach the handler, which uses members.
        m_watcher->disconnect(this);
    }
}

void MarkdownBlockModel::setMarkdown(const QString& markdown)
{
    if (markdown == m_markdown) {
        return;
    }
    // The finished blocks stay only while the text still begins with what they were parsed from.
    if (!QStringView(markdown).startsWith(QStringView(m_markdown).first(m_checkedLength))) {
        // After "one two", the text "one two three" keeps the finished blocks, while "one too"
        // drops them.
        forgetFinishedBlocks();
    }
    m_markdown = markdown;
    // From here on a parse that is still running counts as outdated.
    ++m_generation;
    if (renderIncrementally(markdown)) {
        // Clearing this tells the handler of a running parse not to start another one, since the
        // rows are already current.
        m_backgroundWanted = false;
        setRendering(false);
        Q_EMIT markdownChanged();
        return;
    }
    if (markdown.size() <= m_backgroundThreshold) {
        m_backgroundWanted = false;
        setBlocks(MarkdownRenderer::render(markdown));
        setRendering(false);
        Q_EMIT markdownChanged();
        return;
    }
    // One parse at a time: while one runs, a reply that keeps streaming only updates the text, and
    // the newest text is parsed when the running parse ends.
    m_backgroundWanted = true;
    if (!m_watcher) {
        startBackgroundParse();
    }
    // Until the parse ends, the rows still show the previous blocks although the text has already
    // changed.
    setRendering(true);
    Q_EMIT markdownChanged();
}

// These fields describe one prefix of the text and have to be reset together. Setting m_splittable
// again gives the new text a fresh try at incremental parsing.
void MarkdownBlockModel::forgetFinishedBlocks()
{
    m_finishedLength = 0;
    m_finishedBlocks.clear();
    m_finishedTopLevel = 0;
    m_checkedLength = 0;
    m_splittable = true;
}

// Returns false without touching the rows when the text has to be parsed whole. Otherwise it moves
// newly completed blocks into m_finishedBlocks, parses the open tail and shows both together.
bool MarkdownBlockModel::renderIncrementally(const QString& markdown)
{
    // Only what is new since the last check can hold something that forbids pieces (the check is
    // per line, so it starts again at the line that was still open).
    if (m_splittable) {
        // Backs up to the start of the line that held the last checked character. With "ab\ncd"
        // checked, the length is 5, the newline is found at 2 and the check resumes at 3; if the
        // checked text ended in a newline, it resumes right after it.
        const qsizetype from = m_checkedLength > 0 ? markdown.lastIndexOf(u'\n', m_checkedLength - 1) + 1 : 0;
        // Once false, this stays false until forgetFinishedBlocks(), because the offending line
        // remains in the text.
        m_splittable = MarkdownRenderer::splittable(QStringView(markdown).sliced(from));
        m_checkedLength = markdown.size();
    }
    // Whatever is parsed here stays within the size parsed on this thread anyway.
    if (!m_splittable || markdown.size() - m_finishedLength > m_backgroundThreshold) {
        // Only the unfinished tail counts towards the limit, so a very long text still passes
        // while its tail is short.
        return false;
    }
    // The positions count from the start of the whole text, not from m_finishedLength.
    const QList<qsizetype> starts = MarkdownRenderer::blockStarts(markdown, m_finishedLength);
    if (!starts.isEmpty()) {
        // Everything before the last block start is finished: parse it once, on its own.
        const MarkdownRenderer::Part finished =
            MarkdownRenderer::renderPart(markdown.sliced(m_finishedLength, starts.last() - m_finishedLength), m_finishedTopLevel);
        if (finished.openAtEnd) {
            // A fence or raw HTML the line scan did not see runs on: this text is parsed whole.
            m_splittable = false;
            return false;
        }
        m_finishedBlocks.append(finished.blocks);
        // The next part is rendered with the number of top-level blocks before it, so this must
        // grow along with the finished blocks.
        m_finishedTopLevel += finished.topLevelBlocks;
        // With nothing finished and starts at 10 and 25, characters 0 to 24 are parsed for good,
        // and the tail from 25 on is parsed again with each update.
        m_finishedLength = starts.last();
    }
    QList<MarkdownBlock> blocks = m_finishedBlocks;
    // The last block may still grow, so its result is shown but not stored as finished.
    blocks.append(MarkdownRenderer::renderPart(markdown.sliced(m_finishedLength), m_finishedTopLevel).blocks);
    setBlocks(blocks);
    return true;
}

void MarkdownBlockModel::startBackgroundParse()
{
    // The generation and the text are copied here because both members can change while the parse
    // runs. The task holds only the promise and its copy of the text, so it can outlive the model.
    const quint64 generation = m_generation;
    const QString markdown = m_markdown;
    auto promise = std::make_shared<QPromise<QList<MarkdownBlock>>>();
    QFuture<QList<MarkdownBlock>> future = promise->future();
    QThreadPool::globalInstance()->start([promise, markdown] {
        promise->start();
        promise->addResult(MarkdownRenderer::render(markdown));
        promise->finish();
    });
    m_watcher = new QFutureWatcher<QList<MarkdownBlock>>(this);
    connect(m_watcher, &QFutureWatcherBase::finished, this, [this, generation] {
        // The member is cleared before a possible restart below, which assigns a new watcher.
        // Deletion is deferred because this code runs inside the watcher's own signal, and its
        // result is still read.
        QFutureWatcher<QList<MarkdownBlock>>* watcher = m_watcher;
        m_watcher = nullptr;
        watcher->deleteLater();
        if (generation == m_generation) {
            m_backgroundWanted = false;
            setBlocks(watcher->future().result());
            setRendering(false);
        } else if (m_backgroundWanted) {
            startBackgroundParse();  // the text changed meanwhile: parse the newest
        }
        // Otherwise a short text was set meanwhile and is already shown.
    });
    // Set only after connecting, or a parse that finishes quickly could be missed.
    m_watcher->setFuture(future);
}

void MarkdownBlockModel::setRendering(bool rendering)
{
    if (rendering != m_rendering) {
        m_rendering = rendering;
        Q_EMIT renderingChanged();
    }
}

// Turns the current rows into `blocks` with row signals instead of a model reset, so views can
// keep their items for unchanged rows. From A B C to A C D, B is removed first, A and C stay, and
// D is inserted at row 2. Rows are matched by id alone, so ids must be unique within a list.
void MarkdownBlockModel::setBlocks(const QList<MarkdownBlock>& blocks)
{
    const int before = static_cast<int>(m_blocks.size());
    QSet<QString> newIds;
    for (const MarkdownBlock& block : blocks) {
        newIds.insert(block.id);
    }
    // 1. Remove rows whose id is gone, in contiguous runs from the end.
    for (int row = static_cast<int>(m_blocks.size()) - 1; row >= 0;) {
        if (newIds.contains(m_blocks[row].id)) {
            --row;
            continue;
        }
        // Grows the run upwards so that one signal covers it. For A x y B with x and y gone, rows
        // 1 to 2 are removed together and the scan goes on at row 0; working from the end leaves
        // the indexes still to be visited unchanged.
        int first = row;
        while (first > 0 && !newIds.contains(m_blocks[first - 1].id)) {
            --first;
        }
        beginRemoveRows({}, first, row);
        m_blocks.remove(first, row - first + 1);
        endRemoveRows();
        row = first - 1;
    }
    // 2. Walk the new list: keep, update, move or insert so the rows end in the new order.
    for (int row = 0; row < blocks.size(); ++row) {
        const MarkdownBlock& wanted = blocks[row];
        // Rows above this one already match the new list, so a moved block can only be found
        // further down.
        if (row < m_blocks.size() && m_blocks[row].id == wanted.id) {
            if (!(m_blocks[row] == wanted)) {
                // The roles have to be worked out before the old block is overwritten.
                const QList<int> roles = changedRoles(m_blocks[row], wanted);
                m_blocks[row] = wanted;
                const QModelIndex changed = index(row);
                Q_EMIT dataChanged(changed, changed, roles);
            }
            continue;
        }
        int found = -1;
        for (int other = row + 1; other < m_blocks.size(); ++other) {
            if (m_blocks[other].id == wanted.id) {
                found = other;
                break;
            }
        }
        if (found >= 0) {
            // Rows only move up here, so Qt's "insert before" destination and the target index of
            // QList::move are the same number; for a move down they would differ by one.
            beginMoveRows({}, found, found, {}, row);
            m_blocks.move(found, row);
            endMoveRows();
            // A block can change its place and its content in the same update.
            if (!(m_blocks[row] == wanted)) {
                const QList<int> roles = changedRoles(m_blocks[row], wanted);
                m_blocks[row] = wanted;
                const QModelIndex changed = index(row);
                Q_EMIT dataChanged(changed, changed, roles);
            }
        } else {
            beginInsertRows({}, row, row);
            m_blocks.insert(row, wanted);
            endInsertRows();
        }
    }
    // Compares totals only, so one removal plus one insertion sends no countChanged.
    if (m_blocks.size() != before) {
        Q_EMIT countChanged();
    }
}

// Lists the roles whose values differ, including derived ones: segments also decide hasInlineCode,
// and rows also decide the column count. The id is left out because both blocks share it. A new
// block field shown by data() needs an entry here, or views keep its old value when other roles
// change with it. An empty list would tell views that every role changed.
QList<int> MarkdownBlockModel::changedRoles(const MarkdownBlock& before, const MarkdownBlock& after)
{
    // Only these reach the views: a growing paragraph updates its text, not every role of its row.
    QList<int> roles;
    if (before.kind != after.kind)
        roles << KindRole;
    if (before.html != after.html)
        roles << Qt::DisplayRole << HtmlRole;
    if (before.segments != after.segments)
        roles << SegmentsRole << HasInlineCodeRole;
    if (before.plain != after.plain)
        roles << PlainRole;
    if (before.headingLevel != after.headingLevel)
        roles << HeadingLevelRole;
    if (before.listDepth != after.listDepth)
        roles << ListDepthRole;
    if (before.listMarker != after.listMarker)
        roles << ListMarkerRole;
    if (before.task != after.task)
        roles << TaskRole;
    if (before.quoteDepth != after.quoteDepth)
        roles << QuoteDepthRole;
    if (before.footnoteLabel != after.footnoteLabel)
        roles << FootnoteLabelRole;
    if (before.inFootnote != after.inFootnote)
        roles << InFootnoteRole;
    if (before.code != after.code)
        roles << CodeRole;
    if (before.language != after.language)
        roles << LanguageRole;
    if (before.fenceOpen != after.fenceOpen)
        roles << FenceOpenRole;
    if (before.rows != after.rows || before.alignments != after.alignments)
        roles << CellsRole << ColumnsRole;
    return roles;
}

int MarkdownBlockModel::rowCount(const QModelIndex& parent) const
{
    // A flat list has no children, so any valid parent gets 0.
    return parent.isValid() ? 0 : static_cast<int>(m_blocks.size());
}

MarkdownBlockModel::BlockKind MarkdownBlockModel::blockKind(MarkdownBlock::Kind kind)
{
    switch (kind) {
    case MarkdownBlock::Kind::Paragraph:
        return Paragraph;
    case MarkdownBlock::Kind::Heading:
        return Heading;
    case MarkdownBlock::Kind::Code:
        return Code;
    case MarkdownBlock::Kind::Table:
        return Table;
    case MarkdownBlock::Kind::Rule:
        return Rule;
    }
    return Paragraph;
}

static int horizontalAlignment(MarkdownBlock::Align align)
{
    switch (align) {
    case MarkdownBlock::Align::Center:
        return Qt::AlignHCenter;
    case MarkdownBlock::Align::Right:
        return Qt::AlignRight;
    case MarkdownBlock::Align::Left:
    case MarkdownBlock::Align::None:
        break;
    }
    return Qt::AlignLeft;
}

// Flattens the table row by row into one list, which a view lays out with the columns role. With 3
// columns, cell 4 is row 1, column 1, counting from 0. This works only if each row has as many
// cells as the first, from which that role takes its count.
QList<MarkdownTableCell> MarkdownBlockModel::tableCells(const MarkdownBlock& block)
{
    QList<MarkdownTableCell> cells;
    for (const TableRow& row : block.rows) {
        for (qsizetype column = 0; column < row.cells.size(); ++column) {
            MarkdownTableCell cell;
            cell.html = row.cells.at(column);
            cell.header = row.header;
            // A row may have more cells than there are alignments; the extra ones keep the default
            // of MarkdownTableCell.
            if (column < block.alignments.size())
                cell.horizontalAlignment = horizontalAlignment(block.alignments.at(column));
            cells.append(cell);
        }
    }
    return cells;
}

QVariant MarkdownBlockModel::data(const QModelIndex& index, int role) const
{
    // Rejects foreign, stale and out-of-range indexes, so the row access below stays within
    // bounds.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const MarkdownBlock& block = m_blocks.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case HtmlRole:
        return block.html;
    case IdRole:
        return block.id;
    case KindRole:
        return blockKind(block.kind);
    case SegmentsRole: {
        QList<MarkdownSegment> list;
        for (const InlineSegment& segment : block.segments)
            list.append(MarkdownSegment{segment.kind == InlineSegment::Kind::Code, segment.text});
        return QVariant::fromValue(list);
    }
    case HasInlineCodeRole:
        // Worked out from the segments on each request, so it cannot disagree with them.
        return std::any_of(block.segments.cbegin(), block.segments.cend(),
                           [](const InlineSegment& segment) { return segment.kind == InlineSegment::Kind::Code; });
    case HeadingLevelRole:
        return block.headingLevel;
    case ListDepthRole:
        return block.listDepth;
    case ListMarkerRole:
        return block.listMarker;
    case TaskRole:
        return block.task == MarkdownBlock::Task::Checked     ? DoneTask
               : block.task == MarkdownBlock::Task::Unchecked ? OpenTask
                                                              : NoTask;
    case QuoteDepthRole:
        return block.quoteDepth;
    case FootnoteLabelRole:
        return block.footnoteLabel;
    case InFootnoteRole:
        return block.inFootnote;
    case PlainRole:
        return block.plain;
    case CodeRole:
        return block.code;
    case LanguageRole:
        return block.language;
    case FenceOpenRole:
        return block.fenceOpen;
    case CellsRole:
        return QVariant::fromValue(tableCells(block));
    case ColumnsRole:
        // At least 1 even for an empty table or a block of another kind, so a grid bound to this
        // role never gets zero columns.
        return block.rows.isEmpty() ? 1 : std::max<int>(1, block.rows.first().cells.size());
    default:
        return {};
    }
}

// These names are what QML delegates bind to, so renaming one breaks them without a compile error.
// Qt::DisplayRole has no name here and returns the same text as "html".
QHash<int, QByteArray> MarkdownBlockModel::roleNames() const
{
    return {
        {IdRole, "blockId"},
        {KindRole, "kind"},
        {HtmlRole, "html"},
        {SegmentsRole, "segments"},
        {HasInlineCodeRole, "hasInlineCode"},
        {HeadingLevelRole, "headingLevel"},
        {ListDepthRole, "listDepth"},
        {ListMarkerRole, "listMarker"},
        {TaskRole, "task"},
        {QuoteDepthRole, "quoteDepth"},
        {FootnoteLabelRole, "footnoteLabel"},
        {InFootnoteRole, "inFootnote"},
        {CodeRole, "code"},
        {LanguageRole, "language"},
        {FenceOpenRole, "fenceOpen"},
        {CellsRole, "cells"},
        {ColumnsRole, "columns"},
        {PlainRole, "plain"},
    };
}

}  // namespace zarn

/*
 * Keeps the messages and, at the same indexes, their lazily made entry objects, so every insert,
 * move or removal must touch both lists between the matching begin and end calls. setMessages
 * turns a whole new list into such row changes, while appendMessage and replaceMessage change one
 * row directly. Updates go through assign, which also refreshes an existing entry. Removed entries
 * wait in m_dropped until finishRemoval has closed the removal.
 */
#include "message_list_model.h"

#include <QJsonDocument>
#include <QJSEngine>
#include <QQmlEngine>
#include <QSet>

namespace zarn {

namespace {

// A missing map key arrives as an invalid variant and gives no value; a non-null empty string
// stays a value, so an error of "" still marks the message as failed.
std::optional<QString> optionalText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

}  // namespace

MessageListModel::MessageListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

int MessageListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_messages.size());
}

QHash<int, QByteArray> MessageListModel::roleNames() const
{
    return {
        {MessageIdRole, "messageId"},   {RoleRole, "role"},
        {ContentRole, "content"},       {TimestampRole, "timestamp"},
        {ErrorRole, "error"},           {HasErrorRole, "hasError"},
        {IsStreamingRole, "isStreaming"}, {ToolCallsRole, "toolCalls"},
        {ToolCallCountRole, "toolCallCount"}, {EntryRole, "message"},
    };
}

QVariant MessageListModel::data(const QModelIndex& index, int role) const
{
    // Rejects invalid indexes, indexes of another model and rows out of range, so the at() below
    // stays within the list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const MessageEntity& m = m_messages.at(index.row());
    switch (role) {
    case MessageIdRole:
        return m.id();
    case RoleRole:
        return messageRoleName(m.role());
    case ContentRole:
        return m.content();
    case TimestampRole:
        return m.timestamp();
    case ErrorRole:
        return m.error().value_or(QString());
    case HasErrorRole:
        return m.error().has_value();
    case IsStreamingRole:
        return m.isStreaming();
    case ToolCallsRole:
        return QVariant::fromValue(ToolCallRow::from(m.toolCalls()));
    case ToolCallCountRole:
        return static_cast<int>(m.toolCalls().size());
    case EntryRole:
        // Asking for this role creates the row's entry if there is none yet, even though data() is
        // const.
        return QVariant::fromValue(entry(index.row()));
    default:
        return {};
    }
}

// Ids are not compared, so both messages are expected to share one. A changed error or tool call
// list reports both roles derived from it, even if one of the two values stays equal, such as the
// count when only a result arrived.
QList<int> MessageListModel::changedRoles(const MessageEntity& before, const MessageEntity& after)
{
    QList<int> roles;
    if (before.role() != after.role())
        roles << RoleRole;
    if (before.content() != after.content())
        roles << ContentRole;
    if (before.timestamp() != after.timestamp())
        roles << TimestampRole;
    if (before.error() != after.error())
        roles << ErrorRole << HasErrorRole;
    if (before.isStreaming() != after.isStreaming())
        roles << IsStreamingRole;
    if (before.toolCalls() != after.toolCalls())
        roles << ToolCallsRole << ToolCallCountRole;
    return roles;
}

// Entries have no QObject parent, so they must be released here. One that a script engine knows is
// handed to it, since script code may still refer to it; the others are deleted at once, and a
// null pointer falls through to delete, which ignores it.
MessageListModel::~MessageListModel()
{
    for (const QPointer<MessageEntry>& made : std::as_const(m_entries)) {
        if (made && qjsEngine(made))
            QQmlEngine::setObjectOwnership(made, QQmlEngine::JavaScriptOwnership);
        else
            delete made.data();
    }
}

MessageEntry* MessageListModel::entry(int row) const
{
    // A reference into the list, so the object made below is stored for the next request. A
    // QPointer turns null when its object is deleted elsewhere, in which case a new one is made.
    QPointer<MessageEntry>& made = m_entries[row];
    if (!made) {
        // Kept by the model, not the script engine: a delegate's reference does not keep an
        // object alive through a garbage collection while its page is rebuilt, so an entry owned by
        // the engine could go while a new row still shows it.
        made = new MessageEntry();
        QQmlEngine::setObjectOwnership(made, QQmlEngine::CppOwnership);
        made->setMessage(m_messages.at(row));
    }
    return made;
}

// Callers work out the changed roles before this call, as it overwrites the old message, and emit
// dataChanged themselves. A row without an entry needs nothing more: entry() fills a new one from
// the stored message.
void MessageListModel::assign(qsizetype row, const MessageEntity& message)
{
    m_messages[row] = message;
    if (MessageEntry* made = m_entries.at(row))
        made->setMessage(message);
}

// takeAt removes the slot even when it is null, which keeps the indexes of both lists aligned. The
// object itself must outlive the removal, so it is only set aside here.
void MessageListModel::dropEntry(qsizetype row)
{
    if (const QPointer<MessageEntry> made = m_entries.takeAt(row))
        m_dropped.append(made);
}

// Closes a removal opened with beginRemoveRows, after the messages and entries have been taken
// out. Entries are released only after endRemoveRows, so views handling the removal never meet a
// deleted object.
void MessageListModel::finishRemoval()
{
    endRemoveRows();
    // A view releases a removed row's delegate at its next layout, which may come after several
    // turns of the event loop: an entry a script engine has seen is left to that engine, whose
    // garbage collection deletes it once nothing refers to it; one it never saw goes now.
    for (const QPointer<MessageEntry>& made : std::as_const(m_dropped)) {
        if (!made)
            continue;
        if (qjsEngine(made))
            QQmlEngine::setObjectOwnership(made, QQmlEngine::JavaScriptOwnership);
        else
            delete made.data();
    }
    m_dropped.clear();
}

// Scans from the front and gives -1 for an unknown id; of repeated ids the first row wins.
int MessageListModel::indexOfId(const QString& id) const
{
    for (qsizetype i = 0; i < m_messages.size(); ++i) {
        if (m_messages.at(i).id() == id)
            return static_cast<int>(i);
    }
    return -1;
}

void MessageListModel::setMessages(const QList<MessageEntity>& next)
{
    const int before = rowCount();

    // 1. Rows whose id is gone (or repeated in the old list) leave, from the back.
    QSet<QString> nextIds;
    for (const MessageEntity& m : next)
        nextIds.insert(m.id());
    QSet<QString> kept;
    QList<bool> keep(m_messages.size(), false);
    for (qsizetype i = 0; i < m_messages.size(); ++i) {
        const QString& id = m_messages.at(i).id();
        // Only the first row of an id stays: old ids a, b, a against a new list holding just a
        // give true, false, false.
        keep[i] = nextIds.contains(id) && !kept.contains(id);
        if (keep[i])
            kept.insert(id);
    }
    // Going backwards keeps the lower indexes, and with them the flags in keep, valid after each
    // removal.
    for (qsizetype i = m_messages.size() - 1; i >= 0; --i) {
        if (!keep.at(i)) {
            beginRemoveRows({}, int(i), int(i));
            m_messages.removeAt(i);
            dropEntry(i);
            finishRemoval();
        }
    }

    // 2. Walk the new list: same id in place -> update; id further down -> move up; new id -> insert.
    for (qsizetype i = 0; i < next.size(); ++i) {
        // Rows before i already match the new list. Example: old a, b, c and new c, a, d. Step 1
        // leaves a, c; at 0, c moves up from 1, giving c, a; at 1, a is in place; at 2, d is
        // inserted.
        const MessageEntity& wanted = next.at(i);
        if (i < m_messages.size() && m_messages.at(i).id() == wanted.id()) {
            const QList<int> roles = changedRoles(m_messages.at(i), wanted);
            if (!roles.isEmpty()) {
                assign(i, wanted);
                const QModelIndex at = index(int(i));
                Q_EMIT dataChanged(at, at, roles);
            }
            continue;
        }
        qsizetype from = -1;
        for (qsizetype j = i + 1; j < m_messages.size(); ++j) {
            if (m_messages.at(j).id() == wanted.id()) {
                from = j;
                break;
            }
        }
        if (from >= 0) {
            // The source lies below the target (from > i), so i is both the row to insert before
            // and the final index, and the move is one beginMoveRows accepts. The entry moves
            // along, so a delegate keeps its object.
            beginMoveRows({}, int(from), int(from), {}, int(i));
            m_messages.move(from, i);
            m_entries.move(from, i);
            endMoveRows();
            // The moved row still holds its old message, so its content is compared only now, at
            // its new index.
            const QList<int> roles = changedRoles(m_messages.at(i), wanted);
            if (!roles.isEmpty()) {
                assign(i, wanted);
                const QModelIndex at = index(int(i));
                Q_EMIT dataChanged(at, at, roles);
            }
        } else {
            beginInsertRows({}, int(i), int(i));
            m_messages.insert(i, wanted);
            m_entries.insert(i, nullptr);
            endInsertRows();
        }
    }
    // Repeated ids in the new list leave extra rows at the end.
    if (m_messages.size() > next.size()) {
        beginRemoveRows({}, int(next.size()), int(m_messages.size() - 1));
        m_messages.resize(next.size());
        while (m_entries.size() > next.size())
            dropEntry(m_entries.size() - 1);
        finishRemoval();
    }
    // Compared with the count at the start, so the signal comes at most once, and not at all when
    // one id merely replaces another.
    if (rowCount() != before)
        Q_EMIT countChanged();
}

void MessageListModel::appendMessage(const MessageEntity& message)
{
    // The old count is the index of the new row, so it is read before the append.
    const int row = rowCount();
    beginInsertRows({}, row, row);
    m_messages.append(message);
    m_entries.append(nullptr);
    endInsertRows();
    Q_EMIT countChanged();
}

void MessageListModel::replaceMessage(int row, const MessageEntity& message)
{
    if (row < 0 || row >= rowCount())
        return;
    // Compared before assign overwrites the old message. A row out of range is ignored.
    const QList<int> roles = changedRoles(m_messages.at(row), message);
    assign(row, message);
    if (roles.isEmpty())
        return;
    const QModelIndex at = index(row);
    Q_EMIT dataChanged(at, at, roles);
}

void MessageListModel::clear()
{
    if (m_messages.isEmpty())
        return;
    // The range is inclusive, so an empty list would give 0 to -1; the early return above prevents
    // that.
    beginRemoveRows({}, 0, rowCount() - 1);
    m_messages.clear();
    while (!m_entries.isEmpty())
        dropEntry(m_entries.size() - 1);
    finishRemoval();
    Q_EMIT countChanged();
}

MessageEntity MessageListModel::fromVariant(const QVariantMap& map)
{
    QList<ToolCallEntity> calls;
    int index = 0;
    for (const QVariant& entry : map.value(QStringLiteral("toolCalls")).toList()) {
        const QVariantMap call = entry.toMap();
        Json arguments = Json::object();
        const QVariant given = call.value(QStringLiteral("arguments"));
        if (given.isValid() && !given.isNull()) {
            // Arguments travel as JSON text from the variant to Json. A value that is neither map
            // nor list, such as a plain string, gives an empty document and no text; parsing then
            // fails without throwing, and the call gets an empty object.
            const QByteArray json = QJsonDocument::fromVariant(given).toJson(QJsonDocument::Compact);
            // QJsonDocument sorts keys; the model's order only matters for the chat engine's own entities.
            arguments = Json::parse(json.toStdString(), nullptr, false);
            if (arguments.is_discarded())
                arguments = Json::object();
        }
        const QString name = call.value(QStringLiteral("name")).toString();
        QString id = call.value(QStringLiteral("id")).toString();
        // The id is built from the name and the position in the list, so that calls of the same
        // name differ: a third call "search" without an id becomes "search-2".
        if (id.isEmpty())
            id = QStringLiteral("%1-%2").arg(name).arg(index);
        calls.append(ToolCallEntity(id, name, std::move(arguments), optionalText(call.value(QStringLiteral("result"))),
                                    optionalText(call.value(QStringLiteral("error"))),
                                    call.value(QStringLiteral("isExecuting")).toBool()));
        ++index;
    }
    const QVariant timestamp = map.value(QStringLiteral("timestamp"));
    // A missing or unknown role becomes user and a missing timestamp becomes the current time; a
    // missing id stays empty.
    return MessageEntity(map.value(QStringLiteral("id")).toString(), map.value(QStringLiteral("content")).toString(),
                         messageRoleFromName(map.value(QStringLiteral("role")).toString()).value_or(MessageRole::user),
                         timestamp.isValid() ? timestamp.toDateTime() : QDateTime::currentDateTime(),
                         optionalText(map.value(QStringLiteral("error"))), map.value(QStringLiteral("isStreaming")).toBool(),
                         calls);
}

void MessageListModel::setMessagesFromVariant(const QVariantList& messages)
{
    QList<MessageEntity> list;
    list.reserve(messages.size());
    for (const QVariant& entry : messages)
        list.append(fromVariant(entry.toMap()));
    // Rows are matched by id, so each map needs a distinct id that stays the same between calls if
    // its row is to be kept.
    setMessages(list);
}

ToolCallRow MessageListModel::toolCallFromVariant(const QVariantMap& call) const
{
    // The call is wrapped as the only one of a message, so a missing id ends in "-0".
    const QList<ToolCallEntity> calls = fromVariant({{QStringLiteral("toolCalls"), QVariantList{call}}}).toolCalls();
    return calls.isEmpty() ? ToolCallRow() : ToolCallRow::from(calls.constFirst());
}

void MessageListModel::setStreaming(bool streaming)
{
    if (m_isStreaming == streaming)
        return;
    m_isStreaming = streaming;
    Q_EMIT isStreamingChanged();
}

void MessageListModel::setGeneratingSummary(bool generating)
{
    if (m_isGeneratingSummary == generating)
        return;
    m_isGeneratingSummary = generating;
    Q_EMIT isGeneratingSummaryChanged();
}

}  // namespace zarn

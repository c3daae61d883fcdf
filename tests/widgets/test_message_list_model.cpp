// The message list model diffs each new list by id: a growing reply changes one row in place with
// only the roles that changed; inserts, removals and moves keep the other rows. Each row's message
// entry follows its row and signals only the fields that changed.
#include "features/chat/presentation/models/message_list_model.h"

#include <QAbstractItemModelTester>
#include <QJSEngine>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using namespace zarn;

namespace {

// The time is fixed so that two messages built in separate calls differ only in what the test
// changes. With the current time, rebuilding a list could itself look like a change.
MessageEntity message(const QString& id, const QString& content, MessageRole role = MessageRole::assistant)
{
    return MessageEntity(id, content, role, QDateTime(QDate(2026, 3, 7), QTime(9, 5)));
}

// The ids are read through the role, as a view would read them, and not from messages(), so the
// rows themselves are tested.
QStringList ids(const MessageListModel& model)
{
    QStringList out;
    for (int i = 0; i < model.rowCount(); ++i)
        out << model.data(model.index(i), MessageListModel::MessageIdRole).toString();
    return out;
}

}  // namespace

// The tests fill a model first and connect their spies afterwards, so the counts cover the later
// updates and not the first fill.
class TestMessageListModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void streamedReplyChangesOneRowInPlace()
    {
        MessageListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        MessageEntity reply = message(QStringLiteral("a1"), QString());
        // copyWith() replaces the fields named in the braces and keeps the others, so the reply
        // keeps its id, by which the model recognises it.
        reply = reply.copyWith({.isStreaming = true});
        model.setMessages({message(QStringLiteral("u1"), QStringLiteral("Hi"), MessageRole::user), reply});

        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // Each pass builds the whole list again, the user's message included. That message is a
        // new object with equal fields, so its row must stay silent, and 50 passes give exactly 50
        // signals.
        for (int i = 0; i < 50; ++i) {
            reply = reply.copyWith({.content = reply.content() + QStringLiteral("chunk ")});
            model.setMessages({message(QStringLiteral("u1"), QStringLiteral("Hi"), MessageRole::user), reply});
        }
        QCOMPARE(inserted.count(), 0);
        QCOMPARE(removed.count(), 0);
        QCOMPARE(reset.count(), 0);
        QCOMPARE(changed.count(), 50);
        for (const QList<QVariant>& args : changed) {
            // The signal's arguments are the first index, the last index and the roles. The role
            // list is compared exactly because an empty one is valid too and means that everything
            // changed, which would make a view refresh the whole row.
            QCOMPARE(args.at(0).toModelIndex().row(), 1);
            QCOMPARE(args.at(2).value<QList<int>>(), QList<int>{MessageListModel::ContentRole});
        }
        // Setting the same list again changes nothing.
        changed.clear();
        model.setMessages(model.messages());
        QCOMPARE(changed.count(), 0);
    }

    // The letters are message ids. The rows cover growing, shrinking, reordering and complete
    // replacement of the list.
    void diffByIdKeepsRows_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("append") << QStringList{"a", "b"} << QStringList{"a", "b", "c"};
        QTest::newRow("insert in the middle") << QStringList{"a", "c"} << QStringList{"a", "b", "c"};
        QTest::newRow("remove") << QStringList{"a", "b", "c"} << QStringList{"a", "c"};
        QTest::newRow("clear") << QStringList{"a", "b"} << QStringList{};
        // "c" goes from the last place to the first, while "a" and "b" keep their order behind it.
        QTest::newRow("move") << QStringList{"a", "b", "c"} << QStringList{"c", "a", "b"};
        QTest::newRow("replace all") << QStringList{"a", "b"} << QStringList{"x", "y", "z"};
        // Ids need not be unique: the second "a" must become a row of its own, and the search for
        // matching rows must not take the first "a" twice.
        QTest::newRow("repeated id") << QStringList{"a", "b"} << QStringList{"a", "a", "b"};
    }

    void diffByIdKeepsRows()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        MessageListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QList<MessageEntity> list;
        for (const QString& id : before)
            list << message(id, id);
        model.setMessages(list);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy count(&model, &MessageListModel::countChanged);
        list.clear();
        // The content gets a "!" that the first list did not have, so a row that is kept or moved
        // must also take over its new content, not just its place.
        for (const QString& id : after)
            list << message(id, id + QStringLiteral("!"));
        model.setMessages(list);
        QCOMPARE(ids(model), after);
        QCOMPARE(reset.count(), 0);
        // countChanged comes at most once per new list, however many rows were inserted and
        // removed: once for "replace all" from 2 to 3 rows, and not at all for "move", where 3
        // stay 3.
        QCOMPARE(count.count(), before.size() == after.size() ? 0 : 1);
        for (int i = 0; i < model.rowCount(); ++i)
            QCOMPARE(model.data(model.index(i), MessageListModel::ContentRole).toString(), after.at(i) + QStringLiteral("!"));
    }

    void entryFollowsItsRow()
    {
        MessageListModel model;
        MessageEntity reply = message(QStringLiteral("a1"), QString()).copyWith({.isStreaming = true});
        const MessageEntity user = message(QStringLiteral("u1"), QStringLiteral("Hi"), MessageRole::user);
        model.setMessages({user, reply});
        // The entry is fetched from the model at each call, so comparing results shows whether a
        // row still has the same object.
        const auto entryAt = [&model](int row) {
            return model.data(model.index(row), MessageListModel::EntryRole).value<MessageEntry*>();
        };
        // A QPointer turns null when its object is destroyed, which lets the checks further down
        // tell whether the entry still exists.
        const QPointer<MessageEntry> entry = entryAt(1);
        QVERIFY(entry);
        // Asking again gives the same object, not a new one, so a view can hold on to it.
        QCOMPARE(entryAt(1), entry.data());
        QCOMPARE(entry->messageId(), QStringLiteral("a1"));
        QCOMPARE(entry->role(), QStringLiteral("assistant"));
        QVERIFY(entry->isStreaming());
        QVERIFY(!entry->hasContent());

        // Streamed pieces, row by row as the conversation store hands them on: the text changes and
        // nothing else; whether there is text changes once.
        QSignalSpy content(entry.data(), &MessageEntry::contentChanged);
        QSignalSpy hasContent(entry.data(), &MessageEntry::hasContentChanged);
        QSignalSpy streaming(entry.data(), &MessageEntry::isStreamingChanged);
        QSignalSpy calls(entry.data(), &MessageEntry::toolCallsChanged);
        QSignalSpy id(entry.data(), &MessageEntry::messageIdChanged);
        for (const QString& piece : {QStringLiteral("One "), QStringLiteral("two "), QStringLiteral("three")}) {
            reply = reply.copyWith({.content = reply.content() + piece});
            // replaceMessage() updates one row without comparing the whole list. The content grows
            // from empty to "One ", "One two " and "One two three", so it changes three times, but
            // it stops being empty only at the first.
            model.replaceMessage(1, reply);
        }
        QCOMPARE(entry->content(), QStringLiteral("One two three"));
        QCOMPARE(content.count(), 3);
        QCOMPARE(hasContent.count(), 1);
        QCOMPARE(streaming.count(), 0);
        QCOMPARE(calls.count(), 0);
        QCOMPARE(id.count(), 0);
        reply = reply.copyWith({.isStreaming = false});
        model.replaceMessage(1, reply);
        // The end of streaming signals its own field alone; the content count stays at 3 from the
        // pieces before.
        QCOMPARE(streaming.count(), 1);
        QCOMPARE(content.count(), 3);

        // A message inserted before it moves the row, not the entry; tool calls arrive as the role has them.
        const ToolCallEntity call(QStringLiteral("c1"), QStringLiteral("search"), Json::object(), QStringLiteral("3 hits"));
        reply = reply.copyWith({.toolCalls = QList<ToolCallEntity>{call}});
        model.setMessages({message(QStringLiteral("s0"), QStringLiteral("Earlier"), MessageRole::system), user, reply});
        // The reply has moved from row 1 to row 2 and is still served by the same entry.
        QCOMPARE(entryAt(2), entry.data());
        QCOMPARE(calls.count(), 1);
        QCOMPARE(entry->toolCalls(), model.data(model.index(2), MessageListModel::ToolCallsRole).value<QList<ToolCallRow>>());
        QCOMPARE(entry->toolCallModel()->rowCount(), 1);

        // A removed row's entry that no script engine has seen goes with the row; one that a script
        // engine has seen stays until that engine lets it go. A kept row's entry survives the
        // engine's garbage collection: the model owns it, not the engine.
        const QPointer<MessageEntry> held = entryAt(1);
        // The rows are now "s0", "u1" and "a1", so `held` is the user's entry, which is about to
        // be removed, and `kept` is the one that stays.
        const QPointer<MessageEntry> kept = entryAt(0);
        {
            // The engine lives in an inner block so that it is gone, and has let go of `held`,
            // before the deferred deletions are run below.
            QJSEngine engine;
            QJSValue wrapper = engine.newQObject(held.data());
            // The returned wrapper is dropped at once, so nothing in the script refers to this
            // entry any more. If the engine owned it, collectGarbage() below could delete it while
            // its row still exists.
            engine.newQObject(kept.data());
            model.setMessages({message(QStringLiteral("s0"), QStringLiteral("Earlier"), MessageRole::system)});
            QVERIFY(entry.isNull());
            QVERIFY(!held.isNull());
            // The row is gone, but a script that still holds the entry can read its last values.
            QCOMPARE(wrapper.property(QStringLiteral("content")).toString(), QStringLiteral("Hi"));
            engine.collectGarbage();
            QVERIFY(!kept.isNull());
        }
        // Deferred deletions wait for an event loop, and none is running here, so they are sent by
        // hand. Without this line `held` could still be alive at the next check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(held.isNull());
        QVERIFY(!kept.isNull());
        QCOMPARE(entryAt(0), kept.data());
    }

    void toolCallsForTheViews()
    {
        MessageListModel model;
        MessageEntity m = message(QStringLiteral("a"), QString());
        // Result and error are both unset, and the last argument marks the call as running, which
        // gives the status Executing.
        const ToolCallEntity running(QStringLiteral("c1"), QStringLiteral("search"),
                                     Json::parse("{\"z\": 1, \"a\": {\"b\": true}}"), std::nullopt, std::nullopt, true);
        // The result is an empty string, which is not the same as no result: hasResult is true
        // below. The empty argument object, in contrast, counts as no arguments. The error text
        // decides the status.
        const ToolCallEntity failed(QStringLiteral("c2"), QStringLiteral("fetch"), Json::object(), QString(),
                                    QStringLiteral("timeout"));
        m = m.copyWith({.toolCalls = QList<ToolCallEntity>{running, failed}});
        model.setMessages({m});
        const auto calls = model.data(model.index(0), MessageListModel::ToolCallsRole).value<QList<ToolCallRow>>();
        QCOMPARE(calls.size(), 2);
        const ToolCallRow& first = calls.at(0);
        QCOMPARE(first.status, ToolCallStatus::Executing);
        // The model's key order, two spaces per level.
        QCOMPARE(first.arguments, QStringLiteral("{\n  \"z\": 1,\n  \"a\": {\n    \"b\": true\n  }\n}"));
        const ToolCallRow& second = calls.at(1);
        QCOMPARE(second.status, ToolCallStatus::Error);
        QCOMPARE(second.hasResult, true);
        QCOMPARE(second.hasArguments, false);
        QCOMPARE(second.error, QStringLiteral("timeout"));
    }

    // A newer list changes the cards' rows in place: the same rows stay (a card keeps its state), only
    // a changed row is signalled, and rows come and go at the end.
    void toolCallRowsChangeInPlace()
    {
        ToolCallListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The helper sets only name and status and leaves the other fields at their defaults, so
        // two rows with the same name and status are equal.
        const auto row = [](const QString& name, ToolCallStatus::Value status) {
            ToolCallRow r;
            r.name = name;
            r.status = status;
            return r;
        };
        model.setCalls({row(QStringLiteral("search"), ToolCallStatus::Executing)});
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

        // Rows are matched by position. Row 0 goes from Executing to Done and is signalled once,
        // and "fetch" is added behind it as one insertion.
        model.setCalls({row(QStringLiteral("search"), ToolCallStatus::Done), row(QStringLiteral("fetch"), ToolCallStatus::Pending)});
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(0).value<QModelIndex>().row(), 0);
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.data(model.index(0), ToolCallListModel::CallRole).value<ToolCallRow>().status, ToolCallStatus::Done);

        model.setCalls({row(QStringLiteral("search"), ToolCallStatus::Done)});
        // The spies are not cleared in between, so this is still the one change from before: the
        // "search" row is equal to the old one and gives no new signal.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(removed.size(), 1);
        QCOMPARE(reset.size(), 0);
        QCOMPARE(model.rowCount(), 1);
    }

    void fromVariant()
    {
        MessageListModel model;
        // The first map has an "error" key with an empty value, which must count as no error. The
        // second leaves out the content and has a role the model does not know.
        model.setMessagesFromVariant({QVariantMap{{"id", "s"}, {"role", "summary"}, {"content", "Short"}, {"error", QVariant()}},
                                      QVariantMap{{"id", "x"}, {"role", "nonsense"}, {"error", "bad"}}});
        QCOMPARE(model.data(model.index(0), MessageListModel::RoleRole).toString(), QStringLiteral("summary"));
        QCOMPARE(model.data(model.index(0), MessageListModel::HasErrorRole).toBool(), false);
        // An unknown role falls back to "user", and the row is kept, not dropped.
        QCOMPARE(model.data(model.index(1), MessageListModel::RoleRole).toString(), QStringLiteral("user"));
        QCOMPARE(model.data(model.index(1), MessageListModel::ErrorRole).toString(), QStringLiteral("bad"));
    }
};

QTEST_MAIN(TestMessageListModel)
#include "test_message_list_model.moc"

// The conversation store: a change reaches only the row and the property it changes, and saving
// keeps one conversation id.
#include "features/chat/presentation/conversation_store.h"

#include "await_task.h"
#include "features/chat/presentation/models/message_list_model.h"

#include <QAbstractItemModelTester>
#include <QCoroTimer>
#include <QSignalSpy>
#include <QTest>

using namespace zarn;
using namespace zarn::test;

namespace {

// Records saves and deletes; a save takes a moment, as a real write does.
class RecordingRepository : public ChatRepository {
public:
    // Holds the calls in the order they complete, not the order they start, which is what the save
    // and delete test compares.
    QStringList events;

    // An empty pointer, so a test that read from this stream would crash; the tests here exercise
    // only the store.
    std::shared_ptr<ChatReplyStream> sendMessageStream(QList<MessageEntity>, QString, AIProvider) override { return {}; }
    QCoro::Task<Result<QList<Json>>> getAvailableMcpTools() override { co_return QList<Json>(); }
    QCoro::Task<Result<ToolOutput>> invokeMcpTool(QString, Json) override { co_return ToolOutput{}; }
    QCoro::Task<VoidResult> saveConversation(QString id, QList<MessageEntity> messages) override
    {
        // The event is recorded after the pause. A delete that did not wait for a running save
        // would therefore be recorded ahead of it.
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        // The size belongs to the list passed in when the save began, so it shows which state of
        // the conversation was saved.
        events << QStringLiteral("save %1 %2").arg(id).arg(messages.size());
        co_return Unit{};
    }
    QCoro::Task<Result<QList<MessageEntity>>> loadConversation(QString) override { co_return QList<MessageEntity>(); }
    QCoro::Task<VoidResult> deleteConversation(QString id) override
    {
        events << QStringLiteral("delete ") + id;
        co_return Unit{};
    }
    QCoro::Task<Result<QString>> transcribeAudio(QByteArray) override { co_return QString(); }
};

MessageEntity message(const QString& id, MessageRole role = MessageRole::user, bool streaming = false)
{
    return MessageEntity(id, QStringLiteral("text of ") + id, role, QDateTime::currentDateTime(), std::nullopt, streaming);
}

// Every change signal of the store, counted by name.
struct SignalCounts {
    // The spies count from the moment this is built, so a test that wants to leave out its setup
    // must create it after the setup.
    explicit SignalCounts(ConversationStore& store)
        : count(&store, &ConversationStore::messageCountChanged),
          streaming(&store, &ConversationStore::isStreamingChanged),
          error(&store, &ConversationStore::errorChanged),
          summary(&store, &ConversationStore::isGeneratingSummaryChanged),
          summaryId(&store, &ConversationStore::summaryGeneratingForMessageIdChanged),
          conversationId(&store, &ConversationStore::currentConversationIdChanged)
    {
    }
    // The order to read the expected lists by: message count, streaming, error, summary running,
    // summary message id, conversation id. For example, {1, 1, 0, 0, 0, 0} means one count change
    // and one streaming change.
    QList<int> all() const
    {
        return {int(count.count()),   int(streaming.count()), int(error.count()),
                int(summary.count()), int(summaryId.count()), int(conversationId.count())};
    }
    QSignalSpy count, streaming, error, summary, summaryId, conversationId;
};

}  // namespace

class TestConversationStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Plays the part of a reply arriving piece by piece in a long conversation, where each piece
    // must cost one row update and nothing more.
    void aPieceChangesOneRowAndNoProperty()
    {
        ConversationStore store(std::make_shared<RecordingRepository>());
        // Watches the model during the whole test and turns a broken model rule, such as a wrong
        // row count during an insert, into a test failure.
        QAbstractItemModelTester tester(store.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        for (int i = 0; i < 50; ++i)
            store.append(message(QStringLiteral("m%1").arg(i)));
        // The fifty messages before it take rows 0 to 49, so the reply is row 50.
        store.append(message(QStringLiteral("reply"), MessageRole::assistant, true));
        store.setStreaming(true);

        // Created after the conversation is filled and streaming is on, so the counts start at
        // zero for the updates below.
        SignalCounts counts(store);
        QSignalSpy rows(store.model(), &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(store.model(), &QAbstractItemModel::rowsInserted);
        QSignalSpy resets(store.model(), &QAbstractItemModel::modelReset);
        // Only the content is named in the update; the fields left out keep their values in the
        // message.
        store.updateMessage(QStringLiteral("reply"), {.content = QStringLiteral("Hel")});
        store.updateMessage(QStringLiteral("reply"), {.content = QStringLiteral("Hello")});
        store.setStreaming(true);  // unchanged: no signal

        QCOMPARE(counts.all(), (QList<int>{0, 0, 0, 0, 0, 0}));
        QCOMPARE(rows.count(), 2);
        // The arguments of dataChanged are the first index, the last index and the roles. Both
        // indexes must be row 50 and the only role the content, so views do not refresh other rows
        // or other parts of this one.
        for (const QList<QVariant>& change : rows) {
            QCOMPARE(change.at(0).toModelIndex().row(), 50);
            QCOMPARE(change.at(1).toModelIndex().row(), 50);
            QCOMPARE(change.at(2).value<QList<int>>(), QList<int>{MessageListModel::ContentRole});
        }
        QCOMPARE(inserted.count() + resets.count(), 0);
        // The store's state and the model are checked separately, because both must show the new
        // text.
        QCOMPARE(store.state().messages.last().content(), QStringLiteral("Hello"));
        QCOMPARE(store.model()->data(store.model()->index(50), MessageListModel::ContentRole).toString(), QStringLiteral("Hello"));

        // The same content again changes nothing; a gone id changes nothing.
        store.updateMessage(QStringLiteral("reply"), {.content = QStringLiteral("Hello")});
        store.updateMessage(QStringLiteral("gone"), {.content = QStringLiteral("x")});
        QCOMPARE(rows.count(), 2);
    }

    // The counts add up over the whole test, so each check shows both the signal just caused and
    // that the other five stayed still.
    void eachFieldSignalsOnlyItsOwnChange()
    {
        ConversationStore store(std::make_shared<RecordingRepository>());
        SignalCounts counts(store);
        store.append(message(QStringLiteral("a")));
        QCOMPARE(counts.all(), (QList<int>{1, 0, 0, 0, 0, 0}));
        store.setStreaming(true);
        // Setting the same value again must not signal, here and for the error below.
        store.setStreaming(true);
        QCOMPARE(counts.all(), (QList<int>{1, 1, 0, 0, 0, 0}));
        store.setError(QStringLiteral("boom"));
        store.setError(QStringLiteral("boom"));
        QCOMPARE(counts.all(), (QList<int>{1, 1, 1, 0, 0, 0}));
        store.beginSummary(QStringLiteral("a"));
        QVERIFY(store.model()->isGeneratingSummary());
        store.endSummary();
        // Beginning and ending a summary each change two properties, the running mark and the
        // message id, so both counts reach 2.
        QCOMPARE(counts.all(), (QList<int>{1, 1, 1, 2, 2, 0}));
        QVERIFY(!store.model()->isGeneratingSummary());

        // A reset signals what it changed: count, streaming, error; no summary or id was set.
        const quint64 generation = store.generation();
        store.reset();
        QCOMPARE(counts.all(), (QList<int>{2, 2, 2, 2, 2, 0}));
        QCOMPARE(store.state(), ChatState{});
        QCOMPARE(store.model()->rowCount(), 0);
        QCOMPARE(store.generation(), generation + 1);
        // The store is already empty, so a second reset has no property to change and the counts
        // stay as they were.
        store.reset();
        QCOMPARE(counts.all(), (QList<int>{2, 2, 2, 2, 2, 0}));
    }

    void runningMarksEndWithoutTouchingOtherRows()
    {
        ConversationStore store(std::make_shared<RecordingRepository>());
        store.append(message(QStringLiteral("u")));
        // The last argument marks the call as still executing, one of the two kinds of running
        // mark this test clears.
        const ToolCallEntity call(QStringLiteral("c"), QStringLiteral("echo"), Json::object(), std::nullopt, std::nullopt, true);
        store.append(MessageEntity(QStringLiteral("r"), QString(), MessageRole::assistant, QDateTime::currentDateTime(),
                                   std::nullopt, false, {call}));
        store.append(message(QStringLiteral("s"), MessageRole::assistant, true));
        QSignalSpy rows(store.model(), &QAbstractItemModel::dataChanged);
        // Row 0 has no mark, row 1 has an executing call and row 2 is streaming, so exactly two
        // rows may change, in that order.
        store.clearRunningMarks();
        QCOMPARE(rows.count(), 2);
        QCOMPARE(rows.at(0).at(0).toModelIndex().row(), 1);
        QCOMPARE(rows.at(1).at(0).toModelIndex().row(), 2);
        QVERIFY(!store.state().messages[1].toolCalls().value(0).isExecuting());
        QVERIFY(!store.state().messages[2].isStreaming());
        // A tool call is found by its message id and its own id together. The change is reported
        // on the message's row, which brings the count from 2 to 3.
        store.updateToolCall(QStringLiteral("r"), QStringLiteral("c"), {.result = std::optional<QString>(QStringLiteral("ok"))});
        QCOMPARE(store.state().messages[1].toolCalls().value(0).result(), std::optional<QString>(QStringLiteral("ok")));
        QCOMPARE(rows.count(), 3);
    }

    // Covers saves that overlap: neither startSave() is awaited, so the second begins while the
    // first is still in its pause.
    void savesKeepOneIdAndDeleteWaitsForThem()
    {
        auto repository = std::make_shared<RecordingRepository>();
        ConversationStore store(repository);
        QSignalSpy ids(&store, &ConversationStore::currentConversationIdChanged);
        store.append(message(QStringLiteral("a")));
        store.startSave();
        store.append(message(QStringLiteral("b")));
        store.startSave();
        // The first save gives the conversation its id at once and the second uses it again. Two
        // ids would leave two stored copies of one conversation.
        QCOMPARE(ids.count(), 1);
        const QString id = store.state().currentConversationId.value_or(QString());
        QVERIFY(!id.isEmpty());
        // Returns only after both saves have run and the delete has followed them; a save
        // finishing later would bring the deleted conversation back.
        awaitTask(store.deleteSaved(id));
        // The first save holds 1 message although a second was appended before it finished, so
        // each save works on the messages as they were when it started.
        QCOMPARE(repository->events,
                 (QStringList{QStringLiteral("save %1 1").arg(id), QStringLiteral("save %1 2").arg(id), QStringLiteral("delete ") + id}));
    }
};

QTEST_GUILESS_MAIN(TestConversationStore)
#include "test_conversation_store.moc"

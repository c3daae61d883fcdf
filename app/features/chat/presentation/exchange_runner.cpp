/*
 * Runs one exchange with the model: it appends the user's message and an empty reply, fills the
 * reply from a stream, runs requested tools and asks again with their results, then adds a summary
 * and saves. Tool rounds alternate between toolLoop and continueWithToolResults until a reply asks
 * for no more tools. An Exchange object shared by these coroutines carries the stop flag, the
 * store's generation and the round count. After a wait, code first checks that the runner still
 * exists and then that the exchange or its conversation is still valid, because either may have
 * ended meanwhile.
 */
#include "exchange_runner.h"

#include "conversation_store.h"
#include "core/errors/exceptions.h"
#include "core/logging/logger_service.h"
#include "core/services/service_locator.h"
#include "features/chat/data/datasources/summary_data_source.h"

#include <QPointer>
#include <QUuid>

namespace zarn {

// One send, from the user's message to the final answer. Stopped by a stop, a clear, a delete or
// a newer send; a stopped exchange changes nothing any more.
struct ExchangeRunner::Exchange {
    // The store's generation when the exchange began; a reset of the store makes it differ.
    quint64 conversation = 0;
    bool stopped = false;
    // Kept here rather than in toolLoop, so the count carries over from one round to the next.
    int toolRounds = 0;
};

namespace {

QString newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// The dots come on top of the length: 60 characters cut at 50 give 53.
QString cut(const QString& text, int length) { return text.size() > length ? text.left(length) + QStringLiteral("...") : text; }

QList<MessageEntity> withoutSystem(const QList<MessageEntity>& messages)
{
    QList<MessageEntity> out;
    out.reserve(messages.size());
    for (const MessageEntity& message : messages)
        if (message.role() != MessageRole::system)
            out.append(message);
    return out;
}

}  // namespace

ExchangeRunner::ExchangeRunner(std::shared_ptr<ChatRepository> repository, ConversationStore& store, LoggerService& logger,
                               Dependencies dependencies, QObject* parent)
    : QObject(parent),
      m_repository(std::move(repository)),
      m_store(store),
      m_logger(logger),
      m_dependencies(std::move(dependencies))
{
    Q_ASSERT(m_repository);
}

ExchangeRunner::~ExchangeRunner() { dispose(); }

QString ExchangeRunner::toolRoundsExceededText()
{
    return QStringLiteral("Stopped after %1 rounds of tool calls: the model kept asking for more tools.").arg(kMaxToolRounds);
}

void ExchangeRunner::dispose()
{
    if (m_disposed)
        return;
    // Set before abandoning, so a coroutine resumed by the cancelled streams already finds the
    // runner disposed. The early return above makes a second call, such as the destructor's,
    // harmless.
    m_disposed = true;
    abandon();
}

bool ExchangeRunner::isCurrent(const std::shared_ptr<Exchange>& exchange) const
{
    // The strict test, used while a reply streams or tools run: a stop, a reset or a disposal each
    // make it false, and so does a null exchange.
    return !m_disposed && exchange && !exchange->stopped && exchange->conversation == m_store.generation();
}

bool ExchangeRunner::conversationGone(const std::shared_ptr<Exchange>& exchange) const
{
    // The looser test for work after a reply, such as the summary and the save. It ignores the
    // stop flag, so a stopped exchange can still be saved as long as its conversation exists. The
    // exchange must not be null.
    return m_disposed || exchange->conversation != m_store.generation();
}

void ExchangeRunner::cancelStreams()
{
    // The list is moved out before cancelling. If a cancel resumes a reader, its erase then works
    // on the emptied member and not on the list being walked here.
    const auto streams = std::exchange(m_streams, {});
    for (const auto& stream : streams)
        stream->cancel();
}

void ExchangeRunner::abandon()
{
    // The running coroutines hold the same object, so they see this flag even after the member is
    // reset. The messages' streaming marks are not touched; the caller clears them in the store.
    if (m_exchange)
        m_exchange->stopped = true;
    m_exchange.reset();
    cancelStreams();
}

void ExchangeRunner::finish(const std::shared_ptr<Exchange>& exchange)
{
    // Compared first because a newer send may have put its own exchange here, which an older one
    // must not remove.
    if (m_exchange == exchange)
        m_exchange.reset();
}

void ExchangeRunner::failReply(const QString& replyId, const QString& failure)
{
    // The reply's bubble shows the failure in its error box; the conversation's error is the last one.
    m_store.updateMessage(replyId, {.error = std::optional<QString>(failure), .isStreaming = false});
    // The text and tool calls received so far stay in the reply; just its mark and the
    // conversation's busy flag are lowered.
    m_store.setStreaming(false);
    m_store.setError(failure);
}

// ---- the first reply

QCoro::Task<> ExchangeRunner::send(QString text)
{
    QPointer<ExchangeRunner> self(this);
    const ChatState& state = m_store.state();
    m_logger.info(QStringLiteral("🎯 ENTRY: sendMessageStreaming() called! Content length: %1").arg(text.size()));
    m_logger.info(QStringLiteral("🎯 ENTRY: Current messages: %1, Streaming: %2")
                      .arg(state.messages.size())
                      .arg(boolText(state.isStreaming)));
    const QString trimmed = text.trimmed();
    // Text of blanks alone ends here, before the store is changed or a running exchange is
    // abandoned.
    if (trimmed.isEmpty()) {
        m_logger.warning(QStringLiteral("⚠️ Empty message, aborting"));
        co_return;
    }
    m_logger.info(QStringLiteral("=== STREAMING MESSAGE START ==="));
    m_logger.info(QStringLiteral("Provider: Google Gemini"));
    m_logger.info(QStringLiteral("Message content: ") + trimmed);
    m_logger.info(QStringLiteral("Current messages count: %1").arg(state.messages.size()));

    // A newer message replaces an exchange still running (the screen never sends then).
    if (m_exchange && !m_exchange->stopped) {
        // Abandoned first, so the old coroutine can no longer write to its reply once the marks
        // are cleared.
        abandon();
        m_store.clearRunningMarks();
        m_store.setStreaming(false);
    }

    const MessageEntity user(newId(), trimmed, MessageRole::user, QDateTime::currentDateTime());
    const QString replyId = newId();
    // The reply goes in empty and marked as streaming, so the screen has a bubble to fill before
    // the first piece arrives.
    const MessageEntity reply(replyId, QString(), MessageRole::assistant, QDateTime::currentDateTime(), std::nullopt, true);
    m_store.append(user);
    m_store.append(reply);
    m_store.setStreaming(true);
    m_store.setError(std::nullopt);

    // The new text is handed to the repository as a separate argument, so it and the empty reply
    // are left out here. With four earlier messages, none of them a system message, the store now
    // holds six and the history four.
    QList<MessageEntity> history;
    for (const MessageEntity& message : m_store.state().messages)
        if (message.role() != MessageRole::system && message.id() != user.id() && message.id() != replyId)
            history.append(message);
    m_logger.info(QStringLiteral("History for API (excluding new message):"));
    for (qsizetype i = 0; i < history.size(); ++i) {
        const QString& content = history.at(i).content();
        const QString preview = content.isEmpty() ? QStringLiteral("<EMPTY>") : cut(content, 50);
        m_logger.info(QStringLiteral("  [%1] %2: \"%3\" (%4 chars)")
                          .arg(i)
                          .arg(messageRoleName(history.at(i).role()), preview)
                          .arg(content.size()));
    }
    m_logger.info(QStringLiteral("Calling repository.sendMessageStream..."));
    // Runs even when no exchange was active, so no earlier stream stays open beside the new one.
    cancelStreams();

    auto exchange = std::make_shared<Exchange>();
    exchange->conversation = m_store.generation();
    // Must be set before the reading starts, because abandon() reaches the exchange through this
    // member.
    m_exchange = exchange;
    // The lambda below fills these by reference. That works because this coroutine's frame stays
    // alive while it awaits readReply.
    QString accumulated;
    QList<ToolCallEntity> calls;
    int pieces = 0;
    bool sawToolCall = false;
    const ReplyEnd end = co_await readReply(history, trimmed, exchange, [&](const StreamChunkEntity& chunk) {
        ++pieces;
        if (chunk.isText()) {
            // The store gets the whole text each time, not the piece: "Hel" followed by "lo"
            // writes "Hello".
            accumulated += chunk.content();
            m_store.updateMessage(replyId, {.content = accumulated, .toolCalls = calls});
        } else {
            sawToolCall = true;
            calls.append(chunk.toolCalls());
            // The placeholder is shown while no text has come. It is not added to the accumulated
            // text, so a later text piece replaces it and the read-out below does not speak it.
            m_store.updateMessage(replyId, {.content = accumulated.isEmpty() ? QStringLiteral("Calling tools...") : accumulated,
                                            .toolCalls = calls});
        }
    });
    // Whoever abandoned the exchange deals with the marks, so nothing is written here.
    if (!self || end.outcome == ReplyEnd::abandoned)
        co_return;
    if (end.outcome == ReplyEnd::failed) {
        m_logger.error(QStringLiteral("❌ STREAM FAILED: ") + end.failure);
        // Ended before the store signals the failure, so a send started by a listener finds no
        // exchange to abandon.
        finish(exchange);
        failReply(replyId, end.failure);
        co_return;
    }

    // Completion of the first reply.
    m_logger.info(QStringLiteral("✅ Stream onDone! Chunks: %1, Text: %2").arg(pieces).arg(accumulated.size()));
    // A piece that is not text but brings no calls sets sawToolCall alone: no tool runs, and the
    // read-out is skipped too.
    const bool runTools = sawToolCall && !calls.isEmpty();
    m_store.updateMessage(replyId, {.isStreaming = false, .toolCalls = calls});
    // With tools to run the exchange goes on: still busy.
    if (!runTools) {
        m_store.setStreaming(false);
        finish(exchange);
    }
    // The marks are already lowered at this point. An error in the conversation ends the work
    // here, with no read-out, summary or save.
    if (m_store.state().error)
        co_return;

    // The summary waits until this call has finished. A failure in it is logged and goes no
    // further, so the summary and the save still follow.
    if (!accumulated.isEmpty() && !sawToolCall && m_dependencies.autoSmartRead) {
        try {
            co_await m_dependencies.autoSmartRead(accumulated, replyId);
        } catch (...) {
            if (self)
                m_logger.error(QStringLiteral("Failed to trigger auto Smart Read: ") + exceptionText(std::current_exception()));
        }
        if (!self)
            co_return;
    }
    if (conversationGone(exchange))
        co_return;

    // Read back from the store, since the local values do not hold the message as a whole. It is a
    // copy, so it stays valid through the waits below.
    const std::optional<MessageEntity> finished = m_store.findMessage(replyId);
    if (!finished)
        co_return;
    if (runTools)
        co_await toolLoop(*finished, exchange);
    else
        co_await generateAndAddSummary(*finished, exchange);
    // A tool loop that was stopped or failed also comes back here, and what it left in the
    // conversation is saved unless the conversation was reset.
    if (!self || conversationGone(exchange))
        co_return;
    m_store.startSave();
}

QCoro::Task<ExchangeRunner::ReplyEnd> ExchangeRunner::readReply(QList<MessageEntity> history, QString message,
                                                                std::shared_ptr<Exchange> exchange,
                                                                std::function<void(const StreamChunkEntity&)> onPiece)
{
    QPointer<ExchangeRunner> self(this);
    const std::shared_ptr<ChatReplyStream> stream =
        m_repository->sendMessageStream(std::move(history), std::move(message), AIProvider::gemini);
    // Listed so that cancelStreams() can reach it; the local pointer keeps the stream alive even
    // when that call empties the list.
    m_streams.push_back(stream);
    ReplyEnd end;
    while (true) {
        std::optional<Result<StreamChunkEntity>> element = co_await stream->next();
        if (!self) {
            end.outcome = ReplyEnd::abandoned;
            co_return end;
        }
        // Checked before the element is looked at: a piece arriving after a stop is dropped, and a
        // failure that follows from the cancel counts as abandoned, not as a failed reply.
        if (!isCurrent(exchange)) {
            end.outcome = ReplyEnd::abandoned;
            break;
        }
        // No element means the stream has ended by itself, and the outcome keeps its initial
        // value.
        if (!element)
            break;
        if (element->isFailure()) {
            end.outcome = ReplyEnd::failed;
            end.failure = element->failure().message();
            stream->cancel();
            break;
        }
        onPiece(element->value());
    }
    // Each way out of the loop passes here except the one where the runner is gone and the list
    // with it. If a cancel has already emptied the list, this does nothing.
    std::erase(m_streams, stream);
    co_return end;
}

// ---- tools

QCoro::Task<> ExchangeRunner::toolLoop(MessageEntity reply, std::shared_ptr<Exchange> exchange)
{
    if (reply.toolCalls().isEmpty())
        co_return;
    // A model that keeps asking for tools would keep the exchange running for ever.
    if (++exchange->toolRounds > kMaxToolRounds) {
        // The count is raised before the comparison: with a limit of 3, rounds one to three run
        // and the fourth entry ends here. A stopped exchange leaves quietly, so that no error
        // appears on a reply the user has already ended.
        if (!isCurrent(exchange))
            co_return;
        m_logger.warning(QStringLiteral("Tool loop stopped after %1 rounds").arg(kMaxToolRounds));
        finish(exchange);
        failReply(reply.id(), toolRoundsExceededText());
        co_return;
    }
    QPointer<ExchangeRunner> self(this);
    m_logger.info(QStringLiteral("Processing %1 tool calls").arg(reply.toolCalls().size()));
    // The tools run one after another in the order of this local list, which stays the same while
    // the store's copy of the calls changes.
    const QList<ToolCallEntity> calls = reply.toolCalls();
    for (const ToolCallEntity& call : calls) {
        if (!isCurrent(exchange))
            co_return;
        m_logger.info(QStringLiteral("Invoking tool: ") + call.name());
        m_store.updateToolCall(reply.id(), call.id(), {.isExecuting = true});
        const QString name = call.name();
        const Json arguments = call.arguments();
        const Result<ChatRepository::ToolOutput> result = co_await m_repository->invokeMcpTool(name, arguments);
        // The result of a tool that finishes after a stop is dropped, and the remaining calls are
        // not started.
        if (!self || !isCurrent(exchange))
            co_return;
        // There are two kinds of failure. An answer marked as failed keeps its text as the result
        // and gets an error besides; a call that gave no answer gets an error and no result.
        // Neither ends the loop, so the next request reports on all calls together.
        if (result.isSuccess()) {
            m_logger.info(QStringLiteral("Tool ") + call.name() + QStringLiteral(" executed successfully"));
            m_logger.debug(QStringLiteral("Tool result: ") + cut(result.value().text, 200));
            // A result the server marked as failed goes to the model as it is, and shows as a failure.
            std::optional<QString> failed;
            if (result.value().failed)
                failed = QStringLiteral("The tool reported a failure");
            m_store.updateToolCall(reply.id(), call.id(),
                                   {.result = std::optional<QString>(result.value().text), .error = failed, .isExecuting = false});
        } else {
            m_logger.error(QStringLiteral("Tool invocation failed: ") + call.name(), result.failure().toString());
            m_store.updateToolCall(reply.id(), call.id(),
                                   {.error = std::optional<QString>(result.failure().message()), .isExecuting = false});
        }
    }
    co_await continueWithToolResults(reply, exchange);
}

QCoro::Task<> ExchangeRunner::continueWithToolResults(MessageEntity reply, std::shared_ptr<Exchange> exchange)
{
    if (reply.toolCalls().isEmpty() || !isCurrent(exchange))
        co_return;
    QPointer<ExchangeRunner> self(this);
    m_logger.info(QStringLiteral("Continuing conversation with tool results"));
    // The reply passed in was copied before the tools ran, so it has no results. The store's
    // message has them; the old copy serves if the message is not found.
    const MessageEntity current = m_store.findMessage(reply.id()).value_or(reply);
    QStringList names;
    for (const ToolCallEntity& call : current.toolCalls()) {
        names << call.name();
        m_logger.debug(QStringLiteral("Tool call result for ") + call.name() + QStringLiteral(":"));
        if (call.result() && !call.result()->isEmpty()) {
            m_logger.debug(QStringLiteral("  Result length: %1").arg(call.result()->size()));
            m_logger.debug(QStringLiteral("  Result preview: ") + cut(*call.result(), 300));
        } else {
            m_logger.warning(QStringLiteral("  ⚠️ NO RESULT! Will send \"No output\" which causes AI errors"));
        }
        m_logger.debug(QStringLiteral("  Error: ") + call.error().value_or(QStringLiteral("none")));
    }
    // The text lists just the tool names, as in "Function results: a, b"; the results themselves
    // travel in the attached calls.
    const MessageEntity toolMessage(newId(), QStringLiteral("Function results: ") + names.join(QStringLiteral(", ")),
                                    MessageRole::tool, QDateTime::currentDateTime(), std::nullopt, false, current.toolCalls());
    const QString replyId = newId();
    const MessageEntity next(replyId, QString(), MessageRole::assistant, QDateTime::currentDateTime(), std::nullopt, true);
    m_store.append(toolMessage);
    m_store.append(next);
    m_store.setStreaming(true);
    // Taken after the tool message was appended, so the results are part of it. The message
    // argument below is empty because the user has said nothing new.
    const QList<MessageEntity> history = withoutSystem(m_store.state().messages);
    m_logger.info(QStringLiteral("Requesting final response from AI with %1 messages in history").arg(history.size()));
    QString accumulated;
    QList<ToolCallEntity> calls;
    const ReplyEnd end = co_await readReply(history, QString(), exchange, [&](const StreamChunkEntity& chunk) {
        if (chunk.isText()) {
            accumulated += chunk.content();
        } else {
            m_logger.info(QStringLiteral("AI requested additional tool calls: %1").arg(chunk.toolCalls().size()));
            calls.append(chunk.toolCalls());
        }
        // Unlike the first reply, this one shows no placeholder, so its text stays empty while it
        // brings nothing but tool calls.
        m_store.updateMessage(replyId, {.content = accumulated, .toolCalls = calls});
    });
    // Stopped or cleared: the stop has ended the marks and saved.
    if (!self || end.outcome == ReplyEnd::abandoned)
        co_return;
    const bool failed = end.outcome == ReplyEnd::failed;
    if (failed) {
        m_logger.error(QStringLiteral("Failed to get final response after tools: ") + end.failure);
        failReply(replyId, end.failure);
    }
    // With more calls to run, the busy flag stays up and the exchange stays current, so a stop
    // still reaches the next round.
    const bool more = !failed && !calls.isEmpty();
    m_store.updateMessage(replyId, {.isStreaming = false, .toolCalls = calls});
    if (!more) {
        m_store.setStreaming(false);
        finish(exchange);
    }
    if (failed) {
        m_logger.info(QStringLiteral("🛑 Stream finished with error (after tools). Skipping post-stream processing."));
        co_return;
    }
    m_logger.info(QStringLiteral("Conversation continued successfully with final response"));
    if (more) {
        m_logger.info(QStringLiteral("🔍 TOOL FLOW: Recursive tool calls detected - executing tools"));
        const MessageEntity followUp = m_store.findMessage(replyId).value_or(next.copyWith({.toolCalls = calls}));
        // The next round runs nested inside this one, and the round limit bounds the depth. The
        // innermost round does the summary and the save, so this one returns at once.
        co_await toolLoop(followUp, exchange);
        co_return;
    }
    // A final reply of blanks gets no summary, but the conversation is still saved below.
    if (!accumulated.trimmed().isEmpty()) {
        m_logger.info(QStringLiteral("🔍 TOOL FLOW: Preparing to generate summary for final response"));
        const MessageEntity finalReply = m_store.findMessage(replyId).value_or(next);
        m_logger.info(QStringLiteral("🔍 TOOL FLOW: Found final message, calling _generateAndAddSummary"));
        co_await generateAndAddSummary(finalReply, exchange);
        if (!self)
            co_return;
        m_logger.info(QStringLiteral("🔍 TOOL FLOW: Summary generation completed"));
    } else {
        m_logger.info(QStringLiteral("🔍 TOOL FLOW: Skipping summary generation - content is empty"));
    }
    if (!conversationGone(exchange))
        m_store.startSave();
}

// ---- summary

QCoro::Task<> ExchangeRunner::generateAndAddSummary(MessageEntity reply, std::shared_ptr<Exchange> exchange)
{
    QPointer<ExchangeRunner> self(this);
    // The runner is checked first because conversationGone() reads its members. A plain stop does
    // not count as stale, so a summary goes on as long as its conversation exists.
    const auto stale = [&] { return !self || conversationGone(exchange); };
    std::exception_ptr failure;
    try {
        // The store's settings serve when no reader was given; otherwise the fresh ones replace
        // them and are written back below.
        SummarySettingsEntity settings = m_store.state().summarySettings;
        if (m_dependencies.readSummarySettings)
            settings = co_await m_dependencies.readSummarySettings();
        if (stale())
            co_return;
        m_store.setSummarySettings(settings);
        const ChatState& state = m_store.state();
        const bool autoGenerate = settings.showSummaries && settings.autoGenerateEnabled;
        // A summary counts as existing when one is being generated for this reply or when a
        // summary message names the reply as its parent. This keeps a reply from getting two.
        bool existing = state.summaryGeneratingForMessageId == reply.id();
        for (const MessageEntity& message : state.messages)
            if (message.role() == MessageRole::summary && message.parentMessageId() == reply.id())
                existing = true;
        const bool empty = reply.content().trimmed().isEmpty();
        m_logger.info(QStringLiteral("🚀 SUMMARY DEBUG: Starting summary generation for message: ") + reply.id());
        m_logger.info(QStringLiteral("🚀 SUMMARY DEBUG: Current settings - autoGenerate: %1, style: %2")
                          .arg(boolText(autoGenerate), SummaryStyleInfo::name(settings.style)));
        m_logger.info(QStringLiteral("🚀 SUMMARY DEBUG: Assistant message content length: %1").arg(reply.content().size()));
        m_logger.info(QStringLiteral("🚀 SUMMARY DEBUG: Existing summary check: ") + boolText(existing));
        m_logger.info(QStringLiteral("🚀 SUMMARY DEBUG: Content empty check: ") + boolText(empty));
        if (!autoGenerate || existing || empty) {
            m_logger.info(QStringLiteral("Skipping summary - autoGenerate: %1, existing: %2, empty: %3")
                              .arg(boolText(autoGenerate), boolText(existing), boolText(empty)));
            co_return;
        }
        // Marked before the wait for the generator, so another call for the same reply sees the id
        // and skips.
        m_store.beginSummary(reply.id());
        m_logger.info(QStringLiteral("🚀 SUMMARY DEBUG: Getting SummaryDataSource from service locator..."));
        // A local copy, so the function object and what it captured live until the awaited task
        // ends. The service locator is asked only when no generator was given.
        auto generate = m_dependencies.generateSummary;
        if (!generate) {
            SummaryDataSource& source = serviceLocator().get<SummaryDataSource>();
            generate = [&source](QString text, SummarySettingsEntity s) { return source.generateSummary(std::move(text), std::move(s)); };
        }
        m_logger.info(QStringLiteral("🚀 SUMMARY DEBUG: SummaryDataSource obtained successfully"));
        m_logger.info(QStringLiteral("🚀 SUMMARY DEBUG: Using dialect ") + settings.selectedDialect().name());
        m_logger.info(QStringLiteral("🚀 SUMMARY DEBUG: Calling generateSummary..."));
        const QString content = reply.content();
        const QString summary = co_await generate(content, settings);
        // No endSummary() here: a reset has already cleared the marks, and those in the store now
        // may belong to a new conversation.
        if (stale())
            co_return;
        m_logger.info(QStringLiteral("🚀 SUMMARY DEBUG: Summary content generated: %1 characters").arg(summary.size()));
        if (!summary.trimmed().isEmpty()) {
            const MessageEntity message(newId(), summary, MessageRole::summary, QDateTime::currentDateTime(), std::nullopt,
                                        false, {}, reply.id(), true);
            m_logger.info(QStringLiteral("🚀 SUMMARY DEBUG: Created summary message with ID: ") + message.id());
            // Appended before the marks are cleared, so the summary is in place when the progress
            // display ends.
            m_store.append(message);
            m_store.endSummary();
            m_logger.info(QStringLiteral("🚀 SUMMARY DEBUG: Summary added to state. Total messages: %1")
                              .arg(m_store.state().messages.size()));
            m_logger.info(QStringLiteral("Summary generated and added successfully"));
        } else {
            m_logger.info(QStringLiteral("🚀 SUMMARY DEBUG: Summary generation returned empty content - skipping summary message creation"));
            m_store.endSummary();
        }
        co_return;
    } catch (...) {
        // Takes whatever the settings read or the generator throws, and leaves the handling to the
        // code after the block.
        failure = std::current_exception();
    }
    if (stale())
        co_return;
    // A failed summary is logged and its marks are cleared, but neither the reply nor the
    // conversation gets an error, and the caller goes on to save.
    m_logger.error(QStringLiteral("🚀 SUMMARY ERROR: Failed to generate summary: ") + exceptionText(failure));
    m_logger.info(QStringLiteral("🚀 SUMMARY DEBUG: Clearing loading state due to error"));
    m_store.endSummary();
}

}  // namespace zarn

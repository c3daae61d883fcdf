#include "chat_notifier.h"

#include "core/errors/exceptions.h"
#include "core/logging/logger_service.h"
#include "core/services/service_locator.h"
#include "core/services/storage_service.h"
#include "core/utils/fire_and_forget.h"
#include "features/chat/data/datasources/summary_data_source.h"
#include "features/chat/data/repositories/chat_repository_impl.h"
#include "gemini_tts_notifier.h"
#include "models/message_list_model.h"
#include "summary_settings_notifier.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QUuid>
#include <chrono>

namespace zarn {

// One send, from the user's message to the final answer. Stopped by a stop, a clear, a delete or
// a newer send; a stopped exchange changes nothing any more.
struct ChatNotifier::Exchange {
    quint64 conversation = 0;
    bool stopped = false;
};

namespace {

QString newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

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

ChatNotifier::ChatNotifier(Dependencies dependencies, QObject* parent)
    : StateNotifier<ChatState>(ChatState{}, parent),
      m_repository(dependencies.repository),
      m_logger(dependencies.logger ? *dependencies.logger : LoggerService::instance()),
      m_dependencies(std::move(dependencies)),
      m_model(new MessageListModel(this))
{
    Q_ASSERT(m_repository);
    // Saved conversations are not read back: every start is a new conversation.
    fireAndForget(loadSummarySettings());
}

ChatNotifier::~ChatNotifier()
{
    dispose();
}

void ChatNotifier::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    cancelStreams();
    if (m_exchange)
        m_exchange->stopped = true;
}

// ---- state helpers

void ChatNotifier::update(const std::function<void(ChatState&)>& change)
{
    ChatState next = state();
    change(next);
    setState(std::move(next));
    syncModel();
}

void ChatNotifier::syncModel()
{
    m_model->setMessages(state().messages);
    m_model->setStreaming(state().isStreaming);
    m_model->setGeneratingSummary(state().isGeneratingSummary);
}

void ChatNotifier::updateMessage(const QString& id, const MessageEntity::Changes& changes)
{
    update([&](ChatState& s) {
        for (MessageEntity& message : s.messages)
            if (message.id() == id)
                message = message.copyWith(changes);
    });
}

void ChatNotifier::updateToolCall(const QString& messageId, const QString& callId, const ToolCallEntity::Changes& changes)
{
    update([&](ChatState& s) {
        for (MessageEntity& message : s.messages) {
            if (message.id() != messageId)
                continue;
            QList<ToolCallEntity> calls = message.toolCalls();
            for (ToolCallEntity& call : calls)
                if (call.id() == callId)
                    call = call.copyWith(changes);
            message = message.copyWith({.toolCalls = calls});
        }
    });
}

std::optional<MessageEntity> ChatNotifier::findMessage(const QString& id) const
{
    for (const MessageEntity& message : state().messages)
        if (message.id() == id)
            return message;
    return std::nullopt;
}

bool ChatNotifier::isCurrent(const std::shared_ptr<Exchange>& exchange) const
{
    return !m_disposed && exchange && !exchange->stopped && exchange->conversation == m_conversation;
}

void ChatNotifier::hold(const std::shared_ptr<ChatReplyStream>& stream) { m_streams.push_back(stream); }

void ChatNotifier::forget(const std::shared_ptr<ChatReplyStream>& stream)
{
    std::erase(m_streams, stream);
}

void ChatNotifier::cancelStreams()
{
    const auto streams = std::exchange(m_streams, {});
    for (const auto& stream : streams)
        stream->cancel();
}

void ChatNotifier::endExchange()
{
    if (m_exchange)
        m_exchange->stopped = true;
    m_exchange.reset();
    cancelStreams();
    update([](ChatState& s) {
        for (MessageEntity& message : s.messages) {
            bool executing = false;
            QList<ToolCallEntity> calls = message.toolCalls();
            for (ToolCallEntity& call : calls) {
                if (call.isExecuting()) {
                    call = call.copyWith({.isExecuting = false});
                    executing = true;
                }
            }
            if (message.isStreaming() || executing)
                message = message.copyWith({.isStreaming = false, .toolCalls = calls});
        }
        s.isStreaming = false;
    });
}

// ---- summary settings

QCoro::Task<> ChatNotifier::loadSummarySettings()
{
    if (!m_dependencies.readSummarySettings)
        co_return;
    QPointer<ChatNotifier> self(this);
    try {
        const SummarySettingsEntity settings = co_await m_dependencies.readSummarySettings();
        if (!self)
            co_return;
        update([&](ChatState& s) { s.summarySettings = settings; });
        m_logger.info(QStringLiteral("Loaded summary settings: ") + SummaryStyleInfo::name(settings.style));
    } catch (...) {
        if (self)
            m_logger.error(QStringLiteral("Failed to load summary settings: ") + exceptionText(std::current_exception()));
    }
}

void ChatNotifier::setSummarySettingsSource(SummarySettingsNotifier* source)
{
    disconnect(m_settingsConnection);
    m_settingsSource = source;
    if (!source)
        return;
    m_settingsConnection = connect(source, &StateNotifierBase::stateChanged, this, [this] {
        if (!m_settingsSource)
            return;
        const AsyncValue<SummarySettingsEntity>& value = m_settingsSource->state();
        if (value.hasError()) {
            m_logger.error(QStringLiteral("Failed to sync summary settings: ") + value.errorMessage());
            return;
        }
        if (value.isLoading() || !value.hasValue())
            return;
        const SummarySettingsEntity settings = *value.value();
        update([&](ChatState& s) { s.summarySettings = settings; });
        m_logger.info(QStringLiteral("Summary settings synchronized: style=%1, dialect=%2, enabled=%3")
                          .arg(SummaryStyleInfo::name(settings.style), settings.selectedDialect().name(),
                               boolText(settings.showSummaries && settings.autoGenerateEnabled)));
    });
}

// ---- sending

void ChatNotifier::send(const QString& text)
{
    if (state().isStreaming) {
        m_logger.warning(QStringLiteral("⚠️ A reply is still in progress - message not sent"));
        return;
    }
    fireAndForget(sendMessageStreaming(text));
}

QCoro::Task<> ChatNotifier::sendMessageStreaming(QString text)
{
    QPointer<ChatNotifier> self(this);
    m_logger.info(QStringLiteral("🎯 ENTRY: sendMessageStreaming() called! Content length: %1").arg(text.size()));
    m_logger.info(QStringLiteral("🎯 ENTRY: Current messages: %1, Streaming: %2")
                      .arg(state().messages.size())
                      .arg(boolText(state().isStreaming)));
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        m_logger.warning(QStringLiteral("⚠️ Empty message, aborting"));
        co_return;
    }
    m_logger.info(QStringLiteral("=== STREAMING MESSAGE START ==="));
    m_logger.info(QStringLiteral("Provider: Google Gemini"));
    m_logger.info(QStringLiteral("Message content: ") + trimmed);
    m_logger.info(QStringLiteral("Current messages count: %1").arg(state().messages.size()));

    // A newer message replaces an exchange still running (the screen never sends then).
    if (m_exchange && !m_exchange->stopped)
        endExchange();

    const MessageEntity user(newId(), trimmed, MessageRole::user, QDateTime::currentDateTime());
    const QString replyId = newId();
    const MessageEntity reply(replyId, QString(), MessageRole::assistant, QDateTime::currentDateTime(), std::nullopt, true);
    update([&](ChatState& s) {
        s.messages.append(user);
        s.messages.append(reply);
        s.isStreaming = true;
        s.error.reset();
    });

    QList<MessageEntity> history;
    for (const MessageEntity& message : state().messages)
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
    cancelStreams();

    auto exchange = std::make_shared<Exchange>();
    exchange->conversation = m_conversation;
    m_exchange = exchange;
    QString accumulated;
    QList<ToolCallEntity> calls;
    int pieces = 0;
    bool sawToolCall = false;
    const ReplyEnd end = co_await readReply(history, trimmed, exchange, [&](const StreamChunkEntity& chunk) {
        ++pieces;
        if (chunk.isText()) {
            accumulated += chunk.content();
            updateMessage(replyId, {.content = accumulated, .toolCalls = calls});
        } else {
            sawToolCall = true;
            calls.append(chunk.toolCalls());
            updateMessage(replyId, {.content = accumulated.isEmpty() ? QStringLiteral("Calling tools...") : accumulated,
                                    .toolCalls = calls});
        }
    });
    if (!self || end.outcome == ReplyEnd::abandoned)
        co_return;
    if (end.outcome == ReplyEnd::failed) {
        m_logger.error(QStringLiteral("❌ STREAM FAILED: ") + end.failure);
        m_exchange.reset();
        update([&](ChatState& s) {
            for (MessageEntity& m : s.messages)
                if (m.id() == replyId)
                    m = m.copyWith({.isStreaming = false});
            s.isStreaming = false;
            s.error = end.failure;
        });
        co_return;
    }

    // Completion of the first reply.
    m_logger.info(QStringLiteral("✅ Stream onDone! Chunks: %1, Text: %2").arg(pieces).arg(accumulated.size()));
    const bool runTools = sawToolCall && !calls.isEmpty();
    update([&](ChatState& s) {
        for (MessageEntity& m : s.messages)
            if (m.id() == replyId)
                m = m.copyWith({.isStreaming = false, .toolCalls = calls});
        // With tools to run the exchange goes on: still busy.
        if (!runTools)
            s.isStreaming = false;
    });
    if (!runTools)
        m_exchange.reset();
    if (state().error)
        co_return;

    const quint64 conversation = exchange->conversation;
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
    if (conversation != m_conversation || m_disposed)
        co_return;

    const std::optional<MessageEntity> finished = findMessage(replyId);
    if (!finished)
        co_return;
    if (runTools)
        co_await toolLoop(*finished, exchange);
    else
        co_await generateAndAddSummary(*finished, exchange);
    if (!self || conversation != m_conversation || m_disposed)
        co_return;
    startSave();
}

QCoro::Task<ChatNotifier::ReplyEnd> ChatNotifier::readReply(QList<MessageEntity> history, QString message,
                                                          std::shared_ptr<Exchange> exchange,
                                                          std::function<void(const StreamChunkEntity&)> onPiece)
{
    QPointer<ChatNotifier> self(this);
    const std::shared_ptr<ChatReplyStream> stream =
        m_repository->sendMessageStream(std::move(history), std::move(message), AIProvider::gemini);
    hold(stream);
    ReplyEnd end;
    while (true) {
        std::optional<Result<StreamChunkEntity>> element = co_await stream->next();
        if (!self) {
            end.outcome = ReplyEnd::abandoned;
            co_return end;
        }
        if (!isCurrent(exchange)) {
            end.outcome = ReplyEnd::abandoned;
            break;
        }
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
    forget(stream);
    co_return end;
}

QCoro::Task<> ChatNotifier::toolLoop(MessageEntity reply, std::shared_ptr<Exchange> exchange)
{
    if (reply.toolCalls().isEmpty())
        co_return;
    QPointer<ChatNotifier> self(this);
    m_logger.info(QStringLiteral("Processing %1 tool calls").arg(reply.toolCalls().size()));
    const QList<ToolCallEntity> calls = reply.toolCalls();
    for (const ToolCallEntity& call : calls) {
        if (!isCurrent(exchange))
            co_return;
        m_logger.info(QStringLiteral("Invoking tool: ") + call.name());
        updateToolCall(reply.id(), call.id(), {.isExecuting = true});
        const QString name = call.name();
        const Json arguments = call.arguments();
        const Result<QString> result = co_await m_repository->invokeMcpTool(name, arguments);
        if (!self || !isCurrent(exchange))
            co_return;
        if (result.isSuccess()) {
            m_logger.info(QStringLiteral("Tool ") + call.name() + QStringLiteral(" executed successfully"));
            m_logger.debug(QStringLiteral("Tool result: ") + cut(result.value(), 200));
            updateToolCall(reply.id(), call.id(), {.result = std::optional<QString>(result.value()), .isExecuting = false});
        } else {
            m_logger.error(QStringLiteral("Tool invocation failed: ") + call.name(), result.failure().toString());
            updateToolCall(reply.id(), call.id(),
                           {.error = std::optional<QString>(result.failure().message()), .isExecuting = false});
        }
    }
    co_await continueWithToolResults(reply, exchange);
}

QCoro::Task<> ChatNotifier::continueWithToolResults(MessageEntity reply, std::shared_ptr<Exchange> exchange)
{
    if (reply.toolCalls().isEmpty() || !isCurrent(exchange))
        co_return;
    QPointer<ChatNotifier> self(this);
    m_logger.info(QStringLiteral("Continuing conversation with tool results"));
    const MessageEntity current = findMessage(reply.id()).value_or(reply);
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
    const MessageEntity toolMessage(newId(), QStringLiteral("Function results: ") + names.join(QStringLiteral(", ")),
                                    MessageRole::tool, QDateTime::currentDateTime(), std::nullopt, false, current.toolCalls());
    const QString replyId = newId();
    const MessageEntity next(replyId, QString(), MessageRole::assistant, QDateTime::currentDateTime(), std::nullopt, true);
    update([&](ChatState& s) {
        s.messages.append(toolMessage);
        s.messages.append(next);
        s.isStreaming = true;
    });
    const QList<MessageEntity> history = withoutSystem(state().messages);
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
        updateMessage(replyId, {.content = accumulated, .toolCalls = calls});
    });
    // Stopped or cleared: the stop has ended the marks and saved.
    if (!self || end.outcome == ReplyEnd::abandoned)
        co_return;
    const bool failed = end.outcome == ReplyEnd::failed;
    if (failed) {
        m_logger.error(QStringLiteral("Failed to get final response after tools: ") + end.failure);
        update([&](ChatState& s) {
            s.isStreaming = false;
            s.error = end.failure;
        });
    }
    const bool more = !failed && !calls.isEmpty();
    update([&](ChatState& s) {
        for (MessageEntity& m : s.messages)
            if (m.id() == replyId)
                m = m.copyWith({.isStreaming = false, .toolCalls = calls});
        if (!more)
            s.isStreaming = false;
    });
    if (!more && m_exchange == exchange)
        m_exchange.reset();
    if (failed) {
        m_logger.info(QStringLiteral("🛑 Stream finished with error (after tools). Skipping post-stream processing."));
        co_return;
    }
    m_logger.info(QStringLiteral("Conversation continued successfully with final response"));
    if (more) {
        m_logger.info(QStringLiteral("🔍 TOOL FLOW: Recursive tool calls detected - executing tools"));
        MessageEntity followUp = next.copyWith({.toolCalls = calls});
        if (const std::optional<MessageEntity> found = findMessage(replyId))
            followUp = *found;
        co_await toolLoop(followUp, exchange);
        co_return;
    }
    if (!accumulated.trimmed().isEmpty()) {
        m_logger.info(QStringLiteral("🔍 TOOL FLOW: Preparing to generate summary for final response"));
        const MessageEntity finalReply = findMessage(replyId).value_or(next);
        m_logger.info(QStringLiteral("🔍 TOOL FLOW: Found final message, calling _generateAndAddSummary"));
        co_await generateAndAddSummary(finalReply, exchange);
        if (!self)
            co_return;
        m_logger.info(QStringLiteral("🔍 TOOL FLOW: Summary generation completed"));
    } else {
        m_logger.info(QStringLiteral("🔍 TOOL FLOW: Skipping summary generation - content is empty"));
    }
    if (exchange->conversation == m_conversation && !m_disposed)
        startSave();
}

// ---- summary

QCoro::Task<> ChatNotifier::generateAndAddSummary(MessageEntity reply, std::shared_ptr<Exchange> exchange)
{
    QPointer<ChatNotifier> self(this);
    const quint64 conversation = exchange->conversation;
    const auto stale = [&] { return !self || m_disposed || conversation != m_conversation; };
    std::exception_ptr failure;
    try {
        SummarySettingsEntity settings = state().summarySettings;
        if (m_dependencies.readSummarySettings)
            settings = co_await m_dependencies.readSummarySettings();
        if (stale())
            co_return;
        update([&](ChatState& s) { s.summarySettings = settings; });
        const bool autoGenerate = settings.showSummaries && settings.autoGenerateEnabled;
        bool existing = state().summaryGeneratingForMessageId == reply.id();
        for (const MessageEntity& message : state().messages)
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
        update([&](ChatState& s) {
            s.isGeneratingSummary = true;
            s.summaryGeneratingForMessageId = reply.id();
        });
        m_logger.info(QStringLiteral("🚀 SUMMARY DEBUG: Getting SummaryDataSource from service locator..."));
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
        if (stale())
            co_return;
        m_logger.info(QStringLiteral("🚀 SUMMARY DEBUG: Summary content generated: %1 characters").arg(summary.size()));
        if (!summary.trimmed().isEmpty()) {
            const MessageEntity message(newId(), summary, MessageRole::summary, QDateTime::currentDateTime(), std::nullopt,
                                        false, {}, reply.id(), true);
            m_logger.info(QStringLiteral("🚀 SUMMARY DEBUG: Created summary message with ID: ") + message.id());
            update([&](ChatState& s) {
                s.messages.append(message);
                s.isGeneratingSummary = false;
                s.summaryGeneratingForMessageId.reset();
            });
            m_logger.info(QStringLiteral("🚀 SUMMARY DEBUG: Summary added to state. Total messages: %1").arg(state().messages.size()));
            m_logger.info(QStringLiteral("Summary generated and added successfully"));
        } else {
            m_logger.info(QStringLiteral("🚀 SUMMARY DEBUG: Summary generation returned empty content - skipping summary message creation"));
            update([](ChatState& s) {
                s.isGeneratingSummary = false;
                s.summaryGeneratingForMessageId.reset();
            });
        }
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (stale())
        co_return;
    m_logger.error(QStringLiteral("🚀 SUMMARY ERROR: Failed to generate summary: ") + exceptionText(failure));
    m_logger.info(QStringLiteral("🚀 SUMMARY DEBUG: Clearing loading state due to error"));
    update([](ChatState& s) {
        s.isGeneratingSummary = false;
        s.summaryGeneratingForMessageId.reset();
    });
}

// ---- saving, stopping, clearing

QCoro::Task<> ChatNotifier::saveConversation()
{
    QPointer<ChatNotifier> self(this);
    if (!state().currentConversationId)
        update([](ChatState& s) { s.currentConversationId = newId(); });
    const QString id = *state().currentConversationId;
    const QList<MessageEntity> messages = state().messages;
    ++m_pendingSaves;
    // A failed save is the repository's to report; the conversation goes on either way.
    co_await m_repository->saveConversation(id, messages);
    if (!self)
        co_return;
    if (--m_pendingSaves == 0)
        Q_EMIT savesIdle();
}

void ChatNotifier::startSave() { fireAndForget(saveConversation()); }

QCoro::Task<> ChatNotifier::waitForSaves()
{
    while (m_pendingSaves > 0)
        co_await qCoro(this, &ChatNotifier::savesIdle);
}

void ChatNotifier::stopGeneration()
{
    if (!state().isStreaming)
        return;
    endExchange();
    m_logger.info(QStringLiteral("AI generation stopped by user"));
    startSave();
}

void ChatNotifier::clearConversation()
{
    QStringList ids;
    for (const MessageEntity& message : state().messages)
        ids << message.id();
    ++m_conversation;
    if (m_exchange)
        m_exchange->stopped = true;
    m_exchange.reset();
    cancelStreams();
    setState(ChatState{});
    syncModel();
    m_logger.info(QStringLiteral("Conversation cleared"));
    if (m_dependencies.stopReadOut && !ids.isEmpty())
        m_dependencies.stopReadOut(ids);
}

QCoro::Task<> ChatNotifier::deleteConversation()
{
    QPointer<ChatNotifier> self(this);
    const std::optional<QString> id = state().currentConversationId;
    clearConversation();
    // A save still writing must land before the delete, or it would bring the conversation back.
    co_await waitForSaves();
    if (id && self)
        co_await m_repository->deleteConversation(*id);
}

void ChatNotifier::requestDeleteConversation()
{
    QPointer<ChatNotifier> self(this);
    fireAndForget([](ChatNotifier* notifier, QPointer<ChatNotifier> guard) -> QCoro::Task<> {
        co_await notifier->deleteConversation();
        if (guard)
            Q_EMIT guard->conversationDeleted();
    }(this, self));
}

// ---- demonstration

QCoro::Task<> ChatNotifier::testToolCall()
{
    QPointer<ChatNotifier> self(this);
    m_logger.info(QStringLiteral("Testing tool call UI (demo mode)"));
    Json arguments = Json::object();
    arguments["query"] = "main.cpp";
    arguments["extensions"] = Json::array({".cpp"});
    const ToolCallEntity call(QStringLiteral("test_call_1"), QStringLiteral("search_files"), arguments, std::nullopt,
                              std::nullopt, true);
    const MessageEntity message(newId(), QStringLiteral("I'll search for that file using the available tools."),
                                MessageRole::assistant, QDateTime::currentDateTime(), std::nullopt, false, {call});
    const quint64 conversation = m_conversation;
    update([&](ChatState& s) { s.messages.append(message); });

    co_await QCoro::sleepFor(std::chrono::seconds(2));
    if (!self || conversation != m_conversation)
        co_return;
    if (findMessage(message.id())) {
        const ToolCallEntity done = call.copyWith(
            {.result = std::optional<QString>(QStringLiteral("Found 3 files:\n1. app/main.cpp\n2. windows_host/main.cpp\n"
                                                             "3. tests/ui/tst_ui.cpp")),
             .isExecuting = false});
        updateMessage(message.id(), {.toolCalls = QList<ToolCallEntity>{done}});
    }
    co_await QCoro::sleepFor(std::chrono::milliseconds(500));
    if (!self || conversation != m_conversation)
        co_return;
    const MessageEntity closing(newId(),
                                QStringLiteral("I found 3 files matching \"main.cpp\". The application's main entry point "
                                               "is `app/main.cpp`."),
                                MessageRole::assistant, QDateTime::currentDateTime());
    update([&](ChatState& s) { s.messages.append(closing); });
}

void ChatNotifier::startTestToolCall() { fireAndForget(testToolCall()); }

// ---- the process-wide entry

ChatNotifier& chatProvider()
{
    static ChatNotifier* entry = [] {
        ChatNotifier::Dependencies dependencies;
        dependencies.repository = chatRepositoryProvider();
        dependencies.logger = &LoggerService::instance();
        dependencies.readSummarySettings = []() -> QCoro::Task<SummarySettingsEntity> {
            co_return co_await SummarySettingsNotifier::loadSummarySettings(StorageService::instance(), LoggerService::instance());
        };
        dependencies.autoSmartRead = [](QString text, QString id) -> QCoro::Task<> {
            co_await geminiTtsProvider().autoSmartRead(std::move(text), std::move(id));
        };
        dependencies.stopReadOut = [](const QStringList& ids) {
            GeminiTtsNotifier& speech = geminiTtsProvider();
            if (speech.state().currentMessageId && ids.contains(*speech.state().currentMessageId))
                speech.stop();
        };
        return new ChatNotifier(std::move(dependencies));
    }();
    return *entry;
}

}  // namespace zarn

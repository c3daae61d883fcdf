/*
 * Drives one chat conversation by joining a store, which holds the messages and flags, with a
 * runner, which carries out the exchange with the model. Store signals are passed on as this
 * object's own, so views need to know only the notifier. Operations that end an exchange abandon
 * the runner first and change the store afterwards. Work that waits runs in coroutines that can
 * outlive the object, so they check a guarded pointer before touching members again. The
 * process-wide instance at the end connects storage, logging and speech through callbacks.
 */
#include "chat_notifier.h"

#include "core/errors/exceptions.h"
#include "core/logging/logger_service.h"
#include "core/services/service_locator.h"
#include "core/services/storage_service.h"
#include "core/utils/fire_and_forget.h"
#include "features/chat/data/repositories/chat_repository_impl.h"
#include "gemini_tts_notifier.h"
#include "summary_settings_notifier.h"

#include <QCoroTimer>
#include <QUuid>
#include <chrono>

namespace zarn {

namespace {

QString newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// The braces fill the runner's fields by position, so this order has to follow their declaration.
ExchangeRunner::Dependencies runnerDependencies(const ChatNotifier::Dependencies& dependencies)
{
    return {dependencies.readSummarySettings, dependencies.generateSummary, dependencies.autoSmartRead};
}

}  // namespace

// Without a logger in the dependencies the one from the service locator is used, so that service
// must be registered before construction. The repository is required; the callbacks tested before
// use in this class, for reading settings and stopping speech, may be left empty.
ChatNotifier::ChatNotifier(Dependencies dependencies, QObject* parent)
    : ChatHolder(parent),
      m_repository(dependencies.repository),
      m_logger(dependencies.logger ? *dependencies.logger : serviceLocator().get<LoggerService>()),
      m_readSummarySettings(dependencies.readSummarySettings),
      m_stopReadOut(dependencies.stopReadOut),
      m_store(dependencies.repository),
      m_runner(dependencies.repository, m_store, m_logger, runnerDependencies(dependencies))
{
    Q_ASSERT(m_repository);
    connect(&m_store, &ConversationStore::isStreamingChanged, this, &ChatNotifier::isStreamingChanged);
    connect(&m_store, &ConversationStore::errorChanged, this, &ChatNotifier::errorChanged);
    connect(&m_store, &ConversationStore::isGeneratingSummaryChanged, this, &ChatNotifier::isGeneratingSummaryChanged);
    connect(&m_store, &ConversationStore::summaryGeneratingForMessageIdChanged, this,
            &ChatNotifier::summaryGeneratingForMessageIdChanged);
    connect(&m_store, &ConversationStore::currentConversationIdChanged, this, &ChatNotifier::currentConversationIdChanged);
    connect(&m_store, &ConversationStore::messageCountChanged, this, &ChatNotifier::messageCountChanged);
    // Saved conversations are not read back: every start is a new conversation.
    fireAndForget(loadSummarySettings());
}

ChatNotifier::~ChatNotifier()
{
    dispose();
}

void ChatNotifier::dispose()
{
    // The destructor calls this too, so an explicit dispose() beforehand makes the second call do
    // nothing.
    if (m_disposed)
        return;
    m_disposed = true;
    m_runner.dispose();
}

// ---- summary settings

QCoro::Task<> ChatNotifier::loadSummarySettings()
{
    // With no reader the store keeps the settings it already has.
    if (!m_readSummarySettings)
        co_return;
    // QPointer becomes null when the notifier is destroyed. The coroutine may resume after that,
    // so both the normal path and the catch block test it before using the store or the logger.
    QPointer<ChatNotifier> self(this);
    try {
        const SummarySettingsEntity settings = co_await m_readSummarySettings();
        if (!self)
            co_return;
        m_store.setSummarySettings(settings);
        m_logger.info(QStringLiteral("Loaded summary settings: ") + SummaryStyleInfo::name(settings.style));
    } catch (...) {
        if (self)
            m_logger.error(QStringLiteral("Failed to load summary settings: ") + exceptionText(std::current_exception()));
    }
}

// Follows another settings source, dropping the connection to the earlier one; null only detaches.
// The source's present state is not copied here: the store is updated at its next stateChanged.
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
        // A failed or still loading state leaves the last good settings in the store.
        if (value.hasError()) {
            m_logger.error(QStringLiteral("Failed to sync summary settings: ") + value.errorMessage());
            return;
        }
        if (value.isLoading() || !value.hasValue())
            return;
        const SummarySettingsEntity settings = *value.value();
        m_store.setSummarySettings(settings);
        m_logger.info(QStringLiteral("Summary settings synchronized: style=%1, dialect=%2, enabled=%3")
                          .arg(SummaryStyleInfo::name(settings.style), settings.selectedDialect().name(),
                               boolText(settings.showSummaries && settings.autoGenerateEnabled)));
    });
}

// ---- sending, stopping, clearing

void ChatNotifier::send(const QString& text)
{
    // The text is dropped, not queued. This check is made only here; sendMessageStreaming hands
    // its text straight to the runner.
    if (state().isStreaming) {
        m_logger.warning(QStringLiteral("⚠️ A reply is still in progress - message not sent"));
        return;
    }
    fireAndForget(sendMessageStreaming(text));
}

QCoro::Task<> ChatNotifier::sendMessageStreaming(QString text)
{
    co_await m_runner.send(std::move(text));
}

void ChatNotifier::stopGeneration()
{
    if (!state().isStreaming)
        return;
    // The runner is abandoned before the flags are reset, so that the exchange does not go on
    // writing to a conversation shown as finished. Saving comes last, after the running marks are
    // cleared.
    m_runner.abandon();
    m_store.clearRunningMarks();
    m_store.setStreaming(false);
    m_logger.info(QStringLiteral("AI generation stopped by user"));
    m_store.startSave();
}

void ChatNotifier::clearConversation()
{
    // The ids are gathered before the reset, because the read-out callback needs them to tell
    // whether the spoken message was one of those removed.
    QStringList ids;
    for (const MessageEntity& message : state().messages)
        ids << message.id();
    m_runner.abandon();
    m_store.reset();
    m_logger.info(QStringLiteral("Conversation cleared"));
    if (m_stopReadOut && !ids.isEmpty())
        m_stopReadOut(ids);
}

QCoro::Task<> ChatNotifier::deleteConversation()
{
    QPointer<ChatNotifier> self(this);
    // Copied before clearConversation() resets the store; afterwards the id to delete would be
    // lost.
    const std::optional<QString> id = state().currentConversationId;
    clearConversation();
    // Clearing emits signals and calls outside code, which may destroy the notifier, hence the
    // check. A conversation without an id has nothing stored to delete.
    if (id && self)
        co_await m_store.deleteSaved(*id);
}

void ChatNotifier::requestDeleteConversation()
{
    QPointer<ChatNotifier> self(this);
    // The pointers are passed as parameters, not captured: parameters are copied into the
    // coroutine frame, while captures would vanish with the temporary lambda at the first
    // suspension. conversationDeleted is emitted after the wait, also when there was no id to
    // delete.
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
    // Remembered so that each later step can tell whether the conversation was replaced during a
    // wait. If the number differs, the demonstration ends without adding to the new conversation.
    const quint64 conversation = m_store.generation();
    m_store.append(message);

    co_await QCoro::sleepFor(std::chrono::seconds(2));
    if (!self || conversation != m_store.generation())
        co_return;
    // The message itself may be gone although the conversation is the same; the closing message is
    // still added then.
    if (m_store.findMessage(message.id())) {
        // Only the result and the executing flag are given, so the finished call keeps its id,
        // name and arguments and replaces the running one.
        const ToolCallEntity done = call.copyWith(
            {.result = std::optional<QString>(QStringLiteral("Found 3 files:\n1. app/main.cpp\n2. windows_host/main.cpp\n"
                                                             "3. tests/ui/tst_ui.cpp")),
             .isExecuting = false});
        m_store.updateMessage(message.id(), {.toolCalls = QList<ToolCallEntity>{done}});
    }
    co_await QCoro::sleepFor(std::chrono::milliseconds(500));
    if (!self || conversation != m_store.generation())
        co_return;
    const MessageEntity closing(newId(),
                                QStringLiteral("I found 3 files matching \"main.cpp\". The application's main entry point "
                                               "is `app/main.cpp`."),
                                MessageRole::assistant, QDateTime::currentDateTime());
    m_store.append(closing);
}

void ChatNotifier::startTestToolCall() { fireAndForget(testToolCall()); }

// ---- the process-wide entry

ChatNotifier& chatProvider()
{
    // Built once, at the first call, and reused afterwards. Nothing here deletes it, so it does
    // not depend on the order in which static objects are destroyed at exit.
    static ChatNotifier* entry = [] {
        ChatNotifier::Dependencies dependencies;
        dependencies.repository = chatRepositoryProvider();
        dependencies.logger = &serviceLocator().get<LoggerService>();
        dependencies.readSummarySettings = []() -> QCoro::Task<SummarySettingsEntity> {
            co_return co_await SummarySettingsNotifier::loadSummarySettings(serviceLocator().get<StorageService>(), serviceLocator().get<LoggerService>());
        };
        // The speech notifier is looked up when a summary is to be read, not while this object is
        // being built.
        dependencies.autoSmartRead = [](QString text, QString id) -> QCoro::Task<> {
            co_await geminiTtsProvider().autoSmartRead(std::move(text), std::move(id));
        };
        dependencies.stopReadOut = [](const QStringList& ids) {
            GeminiTtsNotifier& speech = geminiTtsProvider();
            // Speech is stopped only when the message being read is among the removed ones;
            // reading of anything else continues.
            if (speech.state().currentMessageId && ids.contains(*speech.state().currentMessageId))
                speech.stop();
        };
        return new ChatNotifier(std::move(dependencies));
    }();
    return *entry;
}

}  // namespace zarn

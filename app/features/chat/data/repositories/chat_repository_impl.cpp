/*
 * Connects the chat with the model client, the MCP tools and the conversation cache, and turns
 * exceptions from them into failure results. A reply starts as a RepositoryReplyStream, which does
 * nothing until its first next(); that call gathers the system prompt and the tools and opens the
 * model stream. Gathering the tools also fills m_toolServers, which invokeMcpTool needs later to
 * route a call, so tools have to be fetched before one can be invoked. Conversations are stored as
 * a JSON list under a key derived from their id.
 */
#include "chat_repository_impl.h"

#include "core/errors/error_handler.h"
#include "core/errors/exceptions.h"
#include "core/logging/logger_service.h"
#include "core/services/cache_service.h"
#include "core/services/multi_mcp_service.h"
#include "core/services/service_locator.h"
#include "core/services/settings_service.h"
#include "features/chat/data/datasources/gemini_data_source.h"
#include "features/chat/data/models/message_model.h"

#include <QFile>
#include <stdexcept>

namespace zarn {

namespace {

// The repository's side of one reply: the prompt and tools are gathered when the first piece is
// asked for, then the model client's pieces are handed on. Errors end the stream as one failure.
class RepositoryReplyStream : public ChatReplyStream {
public:
    // Only stores its input. The repository is held by reference and must outlive the stream.
    RepositoryReplyStream(ChatRepositoryImpl& repository, QList<MessageEntity> history, QString message)
        : m_repository(repository), m_history(std::move(history)), m_message(std::move(message))
    {
    }
    // Dropping the stream halfway also stops the model request behind it.
    ~RepositoryReplyStream() override
    {
        if (m_model)
            m_model->cancel();
    }

    // Yields one element per call: a chunk, a failure, or nullopt for the end. A failure is the
    // last element, since m_done is set before it is returned and the following call gives
    // nullopt.
    QCoro::Task<std::optional<Result<StreamChunkEntity>>> next() override
    {
        using Element = std::optional<Result<StreamChunkEntity>>;
        if (m_done || m_cancelled)
            co_return Element();
        std::exception_ptr failure;
        try {
            // True until the model stream was opened, so prompt and tools are gathered once per
            // reply and stay fixed for the rest of it.
            if (!m_model) {
                const QString systemPrompt = m_repository.effectiveSystemPrompt();
                const Result<QList<Json>> tools = co_await m_repository.getAvailableMcpTools();
                // cancel() may have been called during the wait for the tools. There was no model
                // stream to cancel then, so without this check the request would still be started.
                if (m_cancelled)
                    co_return Element();
                // Stays unset both when fetching the tools failed and when there are none. A tool
                // failure therefore costs the reply its tools but does not end it.
                std::optional<QList<Json>> toolList;
                if (tools.isFailure())
                    m_repository.logger().warning(QStringLiteral("Failed to get MCP tools: ") + tools.failure().toString());
                else if (!tools.value().isEmpty())
                    toolList = tools.value();
                // Moves the history out, which is fine because this branch is not entered again
                // once m_model is set; if the call throws, m_done blocks another try.
                m_model = m_repository.modelClient().sendMessageStream(std::move(m_history), m_message, systemPrompt,
                                                                        std::move(toolList));
            }
            // The coroutine frame holds its own reference, so the model stream stays alive while
            // its next() is awaited.
            std::shared_ptr<GeminiChatStream> model = m_model;
            std::optional<StreamChunkEntity> chunk = co_await model->next();
            // A chunk that arrives together with a cancel is dropped: after cancel() the caller
            // sees only the end.
            if (m_cancelled) {
                m_done = true;
                co_return Element();
            }
            // The model stream's end has two meanings. With a finish reason the reply is complete
            // and ends quietly; without one the caller gets a failure, so that a partial text is
            // not taken for a whole one.
            if (!chunk) {
                m_done = true;
                if (model->hasFinishReason())
                    co_return Element();
                // The body ended before the model finished: what arrived is not the whole reply.
                m_repository.logger().warning(QStringLiteral("The reply stream ended without a finish reason"));
                co_return Element(Result<StreamChunkEntity>(AIFailure(ChatRepositoryImpl::cutOffText())));
            }
            co_return Element(Result<StreamChunkEntity>(std::move(*chunk)));
        } catch (...) {
            failure = std::current_exception();
        }
        // Reached only from the catch block, as the other paths have returned by now.
        m_done = true;
        // An error after a cancel is most likely a result of the cancel itself, so it is neither
        // logged nor reported.
        if (m_cancelled)
            co_return Element();
        m_repository.logger().error(QStringLiteral("Failed to stream message"), exceptionText(failure));
        co_return Element(Result<StreamChunkEntity>(ErrorHandler::handleException(failure)));
    }

    void cancel() override
    {
        // Set before the model stream is cancelled: should that resume a waiting next() at once,
        // it already finds the flag and ends without reporting an error.
        m_cancelled = true;
        if (m_model)
            m_model->cancel();
    }

private:
    ChatRepositoryImpl& m_repository;
    QList<MessageEntity> m_history;
    QString m_message;
    // Null until the first next() has its prompt and tools; the destructor and cancel() check for
    // that.
    std::shared_ptr<GeminiChatStream> m_model;
    bool m_done = false;
    bool m_cancelled = false;
};

// Strings come out without JSON quotes, other values as their JSON text: "abc" gives abc, 5 gives
// 5 and null gives null.
QString scalarText(const Json& value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

}  // namespace

// Owns the model client only. The cache, logger, MCP service and settings are references and must
// outlive the repository.
ChatRepositoryImpl::ChatRepositoryImpl(std::unique_ptr<GeminiDataSource> modelClient, CacheService& cache,
                                       LoggerService& logger, MultiMcpService& mcp, SettingsService& settings)
    : m_modelClient(std::move(modelClient)), m_cache(cache), m_logger(logger), m_mcp(mcp), m_settings(settings)
{
}

// Defined here because the header only forward-declares GeminiDataSource, and unique_ptr needs the
// complete type to delete it.
ChatRepositoryImpl::~ChatRepositoryImpl() = default;

const QString& ChatRepositoryImpl::defaultSystemPrompt()
{
    // The shipped asset, which the system prompt page shows as the default: one text for both.
    static const QString prompt = [] {
        QFile asset(QString::fromLatin1(kDefaultSystemPromptAsset));
        // qFatal ends the process, so a build without the asset stops here instead of chatting
        // with an empty prompt.
        if (!asset.open(QIODevice::ReadOnly))
            qFatal("The built-in system prompt %s is missing from the application's resources", kDefaultSystemPromptAsset);
        return QString::fromUtf8(asset.readAll());
    }();
    return prompt;
}

// Asks the settings anew on each call, and a reply calls it once, at its start. A changed prompt
// thus applies from the next reply on.
QString ChatRepositoryImpl::effectiveSystemPrompt() const
{
    if (m_settings.useCustomSystemPrompt()) {
        const std::optional<QString> custom = m_settings.customSystemPrompt();
        // Not trimmed: a prompt of blanks is still the user's choice.
        if (custom && !custom->isEmpty()) {
            m_logger.debug(QStringLiteral("Using custom system prompt (%1 chars)").arg(custom->size()));
            return *custom;
        }
    }
    m_logger.debug(QStringLiteral("Using default system prompt with markdown formatting"));
    return defaultSystemPrompt();
}

QString ChatRepositoryImpl::cutOffText()
{
    return QStringLiteral("The reply was cut off: the connection ended before the model finished it.");
}

bool ChatRepositoryImpl::mcpConnected() const { return m_mcp.connectedServerCount() > 0; }

// Sends nothing yet; the work begins with the first next() on the returned stream. That stream
// refers back to this repository.
std::shared_ptr<ChatReplyStream> ChatRepositoryImpl::sendMessageStream(QList<MessageEntity> history, QString message,
                                                                       AIProvider provider)
{
    Q_UNUSED(provider)  // every request goes to the one model client
    return std::make_shared<RepositoryReplyStream>(*this, std::move(history), std::move(message));
}

// Describes each tool by name, description and input schema, and records in m_toolServers which
// server it came from. Having no server connected is a success with an empty list, not a failure.
// When fetching throws, the earlier map stays as it was.
QCoro::Task<Result<QList<Json>>> ChatRepositoryImpl::getAvailableMcpTools()
{
    std::exception_ptr failure;
    try {
        m_logger.info(QStringLiteral("🔧 Checking MCP tool availability..."));
        const bool connected = mcpConnected();
        m_logger.info(QStringLiteral("🔌 MCP Service connected: ") + (connected ? QStringLiteral("true") : QStringLiteral("false")));
        m_logger.info(QStringLiteral("📡 Connected servers: %1").arg(m_mcp.connectedServerCount()));
        if (!connected) {
            m_logger.warning(QStringLiteral("⚠️ No MCP servers connected - returning empty tool list"));
            // With no tools offered, none may be called: a name left from an earlier fetch would
            // otherwise still pass the check in invokeMcpTool.
            m_toolServers.clear();
            co_return Result<QList<Json>>(QList<Json>());
        }
        m_logger.info(QStringLiteral("📥 Fetching tools from MCP service..."));
        const std::vector<mcp::McpTool> tools = co_await m_mcp.getTools(false);
        m_logger.info(QStringLiteral("✅ Received %1 tools from MCP service").arg(tools.size()));
        QList<Json> descriptions;
        descriptions.reserve(static_cast<qsizetype>(tools.size()));
        // Filled aside and moved into m_toolServers at the end, so an exception on the way cannot
        // leave a half-filled map.
        QHash<QString, QString> servers;
        for (const mcp::McpTool& tool : tools) {
            // insert replaces an existing entry. If two servers both list "search", the list gets
            // two descriptions and the name leads to the server that came later in the list.
            servers.insert(tool.name, tool.serverId);
            Json description = Json::object();
            description["name"] = tool.name.toStdString();
            description["description"] = tool.description.toStdString();
            description["inputSchema"] = tool.inputSchema;
            m_logger.debug(QStringLiteral("  - Tool: ") + tool.name + QStringLiteral(" - ") + tool.description);
            descriptions.append(std::move(description));
        }
        m_logger.info(QStringLiteral("🎯 Converted %1 MCP tools for AI provider").arg(descriptions.size()));
        m_toolServers = std::move(servers);
        co_return Result<QList<Json>>(std::move(descriptions));
    } catch (...) {
        failure = std::current_exception();
    }
    m_logger.error(QStringLiteral("❌ Failed to get MCP tools"), exceptionText(failure));
    co_return Result<QList<Json>>(ErrorHandler::handleException(failure));
}

// Routes the call by the map of the last tool fetch. Exceptions become failure results, while an
// error the tool itself reports is a successful result with its flag set.
QCoro::Task<Result<ChatRepository::ToolOutput>> ChatRepositoryImpl::invokeMcpTool(QString name, Json arguments)
{
    if (!mcpConnected())
        co_return Result<ToolOutput>(ServerFailure(QStringLiteral("MCP service is not connected")));
    std::exception_ptr failure;
    try {
        m_logger.debug(QStringLiteral("Invoking MCP tool: ") + name + QStringLiteral(" with args: ") + plainMapText(arguments));
        // Only a name the model was offered, on the server that offered it.
        const auto server = m_toolServers.constFind(name);
        // Thrown inside the try block, so an unknown name is logged and returned as a failure and
        // no server is contacted.
        if (server == m_toolServers.cend())
            throw McpException(QStringLiteral("Tool \"%1\" was not offered to the model").arg(name));
        const mcp::McpCallToolResult result = co_await m_mcp.callToolOnServer(*server, name, arguments);
        // The model reads what the tool said either way; the flag only marks the call as failed on screen.
        ToolOutput output{toolResultText(result), result.isError};
        m_logger.debug(QStringLiteral("MCP tool ") + name + QStringLiteral(" completed successfully"));
        co_return Result<ToolOutput>(std::move(output));
    } catch (...) {
        failure = std::current_exception();
    }
    m_logger.error(QStringLiteral("Failed to invoke MCP tool: ") + name, exceptionText(failure));
    co_return Result<ToolOutput>(ErrorHandler::handleException(failure));
}

// Recurses through objects and arrays and leaves the leaves to scalarText. For example {"a": 1,
// "b": ["x", null]} becomes {a: 1, b: [x, null]}. Nothing is escaped, so the text cannot be parsed
// back reliably.
QString ChatRepositoryImpl::plainMapText(const Json& value)
{
    if (value.is_object()) {
        QStringList entries;
        for (auto it = value.begin(); it != value.end(); ++it)
            entries << QString::fromStdString(it.key()) + QStringLiteral(": ") + plainMapText(it.value());
        return QLatin1Char('{') + entries.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    if (value.is_array()) {
        QStringList elements;
        for (const Json& element : value)
            elements << plainMapText(element);
        return QLatin1Char('[') + elements.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    return scalarText(value);
}

// Joins the items without a separator. A text item "Sunny" followed by an item {"type": "image"}
// gives Sunny[image: {type: image}].
QString ChatRepositoryImpl::toolResultText(const mcp::McpCallToolResult& result)
{
    if (result.content.empty())
        return QStringLiteral("Tool executed successfully with no output");
    QString joined;
    for (const mcp::McpContent& item : result.content) {
        const Json& object = item.toJson();
        // An item that is no object or has no "type" gets a null type and shows up as [null: ...].
        // The contains check must come first, because reading a missing key of a const object is
        // undefined.
        const Json type = object.is_object() && object.contains("type") ? object["type"] : Json();
        QString piece;
        // A text item whose text is missing or null takes the bracketed form too, so the model
        // still sees that something was there.
        if (type.is_string() && type.get<std::string>() == "text" && object.contains("text") && !object["text"].is_null())
            piece = scalarText(object["text"]);
        else
            piece = QLatin1Char('[') + scalarText(type) + QStringLiteral(": ") + plainMapText(object) + QLatin1Char(']');
        joined += piece;
    }
    // Trimming serves only this test; a text with real content is returned with its outer blanks
    // and line breaks.
    if (joined.trimmed().isEmpty())
        return QStringLiteral("Tool executed successfully");
    return joined;
}

// Replaces the stored conversation as a whole with the given list. It fails in two ways, by an
// exception or by a refused write, and the caller gets the same CacheFailure for both.
QCoro::Task<VoidResult> ChatRepositoryImpl::saveConversation(QString conversationId, QList<MessageEntity> messages)
{
    bool written = false;
    try {
        // Turned into JSON on the cache's worker: a long conversation takes longer than a frame. The
        // messages are a copy of the caller's and only read there.
        std::function<Json()> toJson = [messages]() {
            Json list = Json::array();
            for (const MessageEntity& message : messages)
                list.push_back(MessageModel::fromEntity(message).toJson());
            return list;
        };
        const QString key = cacheKey(conversationId);
        written = co_await m_cache.set(key, std::move(toJson));
    } catch (...) {
        m_logger.error(QStringLiteral("Failed to save conversation"), exceptionText(std::current_exception()));
        co_return VoidResult(CacheFailure(QStringLiteral("Failed to save conversation")));
    }
    // The cache reports a failed write only by its answer: a save that did not land must not look
    // like one that did.
    if (!written) {
        m_logger.error(QStringLiteral("Failed to save conversation"), QStringLiteral("the cache refused the write"));
        co_return VoidResult(CacheFailure(QStringLiteral("Failed to save conversation")));
    }
    m_logger.info(QStringLiteral("Conversation saved: ") + conversationId);
    co_return VoidResult(Unit{});
}

// A conversation that is not in the cache loads as an empty list and counts as success; only
// unreadable data or a cache error gives a failure.
QCoro::Task<Result<QList<MessageEntity>>> ChatRepositoryImpl::loadConversation(QString conversationId)
{
    using Messages = QList<MessageEntity>;
    std::exception_ptr failure;
    try {
        const QString key = cacheKey(conversationId);
        const std::optional<Json> stored = co_await m_cache.get(key);
        if (!stored)
            co_return Result<Messages>(Messages());
        // Looping over a JSON object would visit its values as if they were messages, so anything
        // but a list is refused first.
        if (!stored->is_array())
            throw std::runtime_error("a stored conversation is not a list");
        Messages messages;
        // All or nothing: an exception from a single element discards the messages read so far.
        for (const Json& element : *stored)
            messages.append(MessageModel::fromJson(element).toEntity());
        m_logger.info(QStringLiteral("Conversation loaded: %1 (%2 messages)").arg(conversationId).arg(messages.size()));
        co_return Result<Messages>(std::move(messages));
    } catch (...) {
        failure = std::current_exception();
    }
    m_logger.error(QStringLiteral("Failed to load conversation"), exceptionText(failure));
    co_return Result<Messages>(CacheFailure(QStringLiteral("Failed to load conversation")));
}

// Reports success unless the removal throws. The caller gets a fixed text; the details go to the
// log only.
QCoro::Task<VoidResult> ChatRepositoryImpl::deleteConversation(QString conversationId)
{
    std::exception_ptr failure;
    try {
        const QString key = cacheKey(conversationId);
        co_await m_cache.remove(key);
        m_logger.info(QStringLiteral("Conversation deleted: ") + conversationId);
        co_return VoidResult(Unit{});
    } catch (...) {
        failure = std::current_exception();
    }
    m_logger.error(QStringLiteral("Failed to delete conversation"), exceptionText(failure));
    co_return VoidResult(CacheFailure(QStringLiteral("Failed to delete conversation")));
}

// Unlike the methods above, hands the exception's own text to the caller and writes no log line
// here.
QCoro::Task<Result<QString>> ChatRepositoryImpl::transcribeAudio(QByteArray wav)
{
    std::exception_ptr failure;
    try {
        QString text = co_await m_modelClient->transcribeAudio(std::move(wav));
        co_return Result<QString>(std::move(text));
    } catch (...) {
        failure = std::current_exception();
    }
    co_return Result<QString>(ServerFailure(exceptionText(failure)));
}

std::shared_ptr<ChatRepository> chatRepositoryProvider()
{
    // Built by the first call, which is when the services are looked up; later calls share the
    // same instance. Should building it throw, the next call tries again.
    static std::shared_ptr<ChatRepository> entry = [] {
        ServiceLocator& services = serviceLocator();
        return std::make_shared<ChatRepositoryImpl>(GeminiDataSource::fromServices(), services.get<CacheService>(),
                                                    services.get<LoggerService>(), services.get<MultiMcpService>(),
                                                    services.get<SettingsService>());
    }();
    return entry;
}

}  // namespace zarn

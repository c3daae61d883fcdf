#pragma once

#include "core/mcp/mcp_types.h"
#include "features/chat/domain/repositories/chat_repository.h"

#include <QHash>
#include <memory>

namespace zarn {

class CacheService;
class GeminiDataSource;
class LoggerService;
class MultiMcpService;
class SettingsService;

// The one chat repository: the model client for replies and transcription, the MCP connection
// service for tools, the expiring cache for conversations ("conversation_<id>").
class ChatRepositoryImpl : public ChatRepository {
public:
    ChatRepositoryImpl(std::unique_ptr<GeminiDataSource> modelClient, CacheService& cache, LoggerService& logger,
                       MultiMcpService& mcp, SettingsService& settings);
    ~ChatRepositoryImpl() override;

    std::shared_ptr<ChatReplyStream> sendMessageStream(QList<MessageEntity> history, QString message,
                                                       AIProvider provider) override;
    QCoro::Task<Result<QList<Json>>> getAvailableMcpTools() override;
    QCoro::Task<Result<ToolOutput>> invokeMcpTool(QString name, Json arguments) override;
    QCoro::Task<VoidResult> saveConversation(QString conversationId, QList<MessageEntity> messages) override;
    QCoro::Task<Result<QList<MessageEntity>>> loadConversation(QString conversationId) override;
    QCoro::Task<VoidResult> deleteConversation(QString conversationId) override;
    QCoro::Task<Result<QString>> transcribeAudio(QByteArray wav) override;

    // The custom prompt when switched on and not empty, else the built-in one.
    QString effectiveSystemPrompt() const;
    // The text of the asset below, read once.
    static const QString& defaultSystemPrompt();
    static constexpr const char* kDefaultSystemPromptAsset = ":/assets/prompts/default.system.prompt.md";
    // The failure of a reply whose stream ended before the model finished it.
    static QString cutOffText();
    // A tool's result as one text: text items as they are, other items bracketed in the plain map
    // form, fixed texts for nothing or blanks.
    static QString toolResultText(const mcp::McpCallToolResult& result);
    // {key: value, ...} and [a, b] without quotes: how non-text tool output is shown to the model.
    static QString plainMapText(const Json& value);
    static QString cacheKey(const QString& conversationId) { return QStringLiteral("conversation_") + conversationId; }

    GeminiDataSource& modelClient() const { return *m_modelClient; }
    LoggerService& logger() const { return m_logger; }

private:
    bool mcpConnected() const;

    std::unique_ptr<GeminiDataSource> m_modelClient;
    CacheService& m_cache;
    LoggerService& m_logger;
    MultiMcpService& m_mcp;
    SettingsService& m_settings;
    // Tool name -> the server whose declaration of it went to the model last: a call goes there even
    // when another server listing the same name connected since.
    QHash<QString, QString> m_toolServers;
};

// The process-wide entry ("chatRepositoryProvider"), built on first read over the registered services.
std::shared_ptr<ChatRepository> chatRepositoryProvider();

}  // namespace zarn

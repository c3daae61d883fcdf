#pragma once

#include "chat_holders.h"
#include "chat_state.h"
#include "conversation_store.h"
#include "exchange_runner.h"
#include "features/chat/domain/repositories/chat_repository.h"
#include "features/chat/presentation/models/message_list_model.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

namespace zarn {

class LoggerService;
class SummarySettingsNotifier;

// The chat screen's state entry: publishes the conversation of the conversation store to QML, each
// field as a property with its own change signal (emitted only when that field changed), and takes
// the screen's operations. A send is run by the exchange runner; the messages, the conversation id
// and the saving are the store's.
class ChatNotifier : public zarn::ChatHolder {
    Q_OBJECT
public:
    struct Dependencies {
        std::shared_ptr<ChatRepository> repository;
        LoggerService* logger = nullptr;
        // The summary settings as the settings entry holds them now.
        std::function<QCoro::Task<SummarySettingsEntity>()> readSummarySettings;
        // A summary of a reply; the process-wide SummaryDataSource when not given.
        std::function<QCoro::Task<QString>(QString text, SummarySettingsEntity settings)> generateSummary;
        // Talk mode's read-out of a finished reply (does nothing unless talk mode is on).
        std::function<QCoro::Task<>(QString text, QString messageId)> autoSmartRead;
        // Ends any read-out of these messages (a cleared conversation is not read on).
        std::function<void(const QStringList& messageIds)> stopReadOut;
    };

    explicit ChatNotifier(Dependencies dependencies, QObject* parent = nullptr);
    ~ChatNotifier() override;

    const ChatState& state() const { return m_store.state(); }

    QCoro::Task<> sendMessageStreaming(QString text);
    void stopGeneration();
    void clearConversation();
    QCoro::Task<> deleteConversation();
    QCoro::Task<> testToolCall();
    void dispose();

    // A settings holder whose changes the conversation follows (the settings page's).
    void setSummarySettingsSource(SummarySettingsNotifier* source);

    // For QML. `send` refuses while an exchange runs (the screen's stop button is shown then).
    void send(const QString& text) override;
    void stop() override { stopGeneration(); }
    void clear() override { clearConversation(); }
    void requestDeleteConversation() override;
    void startTestToolCall() override;

    MessageListModel* messageModel() const override { return m_store.model(); }
    bool isStreaming() const override { return state().isStreaming; }
    QString errorText() const override { return state().error.value_or(QString()); }
    bool hasError() const override { return state().error.has_value(); }
    bool isGeneratingSummary() const override { return state().isGeneratingSummary; }
    QString summaryGeneratingForMessageId() const override
    {
        return state().summaryGeneratingForMessageId.value_or(QString());
    }
    QString currentConversationId() const override { return state().currentConversationId.value_or(QString()); }
    bool hasConversationId() const override { return state().currentConversationId.has_value(); }
    int messageCount() const override { return static_cast<int>(state().messages.size()); }
    int providerIndex() const override { return static_cast<int>(state().provider); }

    ChatRepository& repository() const { return *m_repository; }
    // Waits until no save started by the conversation is still writing.
    QCoro::Task<> waitForSaves() { return m_store.waitForSaves(); }

private:
    QCoro::Task<> loadSummarySettings();

    std::shared_ptr<ChatRepository> m_repository;
    LoggerService& m_logger;
    std::function<QCoro::Task<SummarySettingsEntity>()> m_readSummarySettings;
    std::function<void(const QStringList& messageIds)> m_stopReadOut;
    ConversationStore m_store;
    ExchangeRunner m_runner;
    QPointer<SummarySettingsNotifier> m_settingsSource;
    QMetaObject::Connection m_settingsConnection;
    bool m_disposed = false;
};

// The process-wide entry ("chatProvider"), built on first read over chatRepositoryProvider(); it
// lives as long as the application.
ChatNotifier& chatProvider();

}  // namespace zarn

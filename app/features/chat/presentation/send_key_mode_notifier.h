#pragma once

#include "core/services/service_locator.h"
#include "features/chat/presentation/chat_holders.h"

#include <QCoroTask>
#include <QString>
#include <optional>

namespace zarn {

class StorageService;

// Which key sends a chat message. Declaration order is the order the choice is matched in.
enum class SendKeyMode {
    enterToSend,      // Enter sends; Shift+Enter starts a new line
    ctrlEnterToSend,  // Ctrl+Enter (or Meta+Enter) sends; Enter alone starts a new line
};

// "SendKeyMode." followed by the value's name: the stored form.
QString sendKeyModeStoredText(SendKeyMode mode);
// The value whose stored text equals `text`; enterToSend for any other text.
SendKeyMode sendKeyModeFromStoredText(const QString& text);

// Keeps the user's send-key choice in the preferences store ("send_key_mode"), so the chat input
// starts with the last choice. Reading and writing failures are ignored: a failed load keeps the
// current state, a failed store keeps the new state for this run only.
class SendKeyModeNotifier : public zarn::SendKeyModeHolder {
    Q_OBJECT
public:
    static constexpr const char* kPreferenceKey = "send_key_mode";

    // Starts as enterToSend and then takes the stored choice, if any.
    explicit SendKeyModeNotifier(StorageService& storage, QObject* parent = nullptr);

    // Applies the mode at once, then stores it.
    QCoro::Task<> setSendKeyMode(SendKeyMode mode);
    // The same for QML by name; an unknown name changes nothing.
    void chooseMode(const QString& name) override;

    QString modeName() const override;
    bool isCtrlEnterToSend() const override { return state() == SendKeyMode::ctrlEnterToSend; }
    const SendKeyMode& state() const { return m_state; }

private:
    void loadSendKeyMode();
    void setState(SendKeyMode mode);

    SendKeyMode m_state = SendKeyMode::enterToSend;

    StorageService& m_storage;
};

// The process-wide entry ("sendKeyModeProvider"), built on first use over serviceLocator().get<StorageService>().
SendKeyModeNotifier& sendKeyModeProvider();

}  // namespace zarn

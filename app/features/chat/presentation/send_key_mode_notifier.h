#pragma once

#include "core/services/service_locator.h"
#include "features/chat/presentation/chat_holders.h"

#include <QCoroTask>
#include <QString>
#include <optional>

namespace zarn {

class StorageService;

using SendKeyMode = SendKeyModeHolder::Mode;

// The stored form: "SendKeyMode.enterToSend" or "SendKeyMode.ctrlEnterToSend".
QString sendKeyModeStoredText(SendKeyMode mode);
// The mode whose stored text equals `text`; EnterToSend for any other text.
SendKeyMode sendKeyModeFromStoredText(const QString& text);

// Keeps the user's send-key choice in the preferences store ("send_key_mode"), so the chat input
// starts with the last choice. Reading and writing failures are ignored: a failed load keeps the
// current state, a failed store keeps the new state for this run only.
class SendKeyModeNotifier : public zarn::SendKeyModeHolder {
    Q_OBJECT
public:
    static constexpr const char* kPreferenceKey = "send_key_mode";

    // Starts as EnterToSend and then takes the stored choice, if any.
    explicit SendKeyModeNotifier(StorageService& storage, QObject* parent = nullptr);

    // Applies the mode at once, then stores it.
    QCoro::Task<> setSendKeyMode(SendKeyMode mode);
    // The same for QML, not awaited; a value outside the enum changes nothing.
    void chooseMode(SendKeyMode mode) override;

    SendKeyMode mode() const override { return m_state; }
    const SendKeyMode& state() const { return m_state; }

private:
    void loadSendKeyMode();
    void setState(SendKeyMode mode);

    SendKeyMode m_state = SendKeyModeHolder::EnterToSend;

    StorageService& m_storage;
};

// The process-wide entry ("sendKeyModeProvider"), built on first use over serviceLocator().get<StorageService>().
SendKeyModeNotifier& sendKeyModeProvider();

}  // namespace zarn

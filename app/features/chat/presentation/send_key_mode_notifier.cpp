#include "send_key_mode_notifier.h"

#include "core/services/service_locator.h"
#include "core/services/storage_service.h"
#include "core/utils/fire_and_forget.h"

#include <algorithm>
#include <exception>
#include <iterator>

namespace zarn {

namespace {

constexpr SendKeyMode kAllModes[] = {SendKeyModeHolder::EnterToSend, SendKeyModeHolder::CtrlEnterToSend};

// The name after "SendKeyMode." in the stored form; the stored files hold these, whatever the enum's
// own names become.
QString storedNameOf(SendKeyMode mode)
{
    switch (mode) {
    case SendKeyModeHolder::CtrlEnterToSend:
        return QStringLiteral("ctrlEnterToSend");
    case SendKeyModeHolder::EnterToSend:
        break;
    }
    return QStringLiteral("enterToSend");
}

}  // namespace

QString sendKeyModeStoredText(SendKeyMode mode)
{
    return QStringLiteral("SendKeyMode.") + storedNameOf(mode);
}

SendKeyMode sendKeyModeFromStoredText(const QString& text)
{
    for (SendKeyMode mode : kAllModes) {
        if (sendKeyModeStoredText(mode) == text)
            return mode;
    }
    return SendKeyModeHolder::EnterToSend;
}

SendKeyModeNotifier::SendKeyModeNotifier(StorageService& storage, QObject* parent)
    : SendKeyModeHolder(parent), m_storage(storage)
{
    // The preferences are already in memory, so the load finishes before anyone can choose a mode.
    loadSendKeyMode();
}

void SendKeyModeNotifier::loadSendKeyMode()
{
    std::optional<QString> stored;
    try {
        stored = m_storage.getString(QString::fromLatin1(kPreferenceKey));
    } catch (const std::exception&) {
        return;  // unreadable (wrong type, store not ready): keep the current mode
    }
    if (!stored)
        return;
    const SendKeyMode mode = sendKeyModeFromStoredText(*stored);
    if (mode != state())
        setState(mode);
}

QCoro::Task<> SendKeyModeNotifier::setSendKeyMode(SendKeyMode mode)
{
    if (mode != state())
        setState(mode);
    try {
        co_await m_storage.setString(QString::fromLatin1(kPreferenceKey), sendKeyModeStoredText(mode));
    } catch (const std::exception&) {
        // The choice stays in force for this run.
    }
}

void SendKeyModeNotifier::chooseMode(SendKeyMode mode)
{
    if (std::find(std::begin(kAllModes), std::end(kAllModes), mode) != std::end(kAllModes))
        fireAndForget(setSendKeyMode(mode));
}

SendKeyModeNotifier& sendKeyModeProvider()
{
    static auto* entry = new SendKeyModeNotifier(serviceLocator().get<StorageService>());
    return *entry;
}

void SendKeyModeNotifier::setState(SendKeyMode mode)
{
    m_state = mode;
    Q_EMIT stateChanged();
}

}  // namespace zarn

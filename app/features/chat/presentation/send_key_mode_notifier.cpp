#include "send_key_mode_notifier.h"

#include "core/services/service_locator.h"
#include "core/services/storage_service.h"
#include "core/utils/fire_and_forget.h"

#include <exception>

namespace zarn {

namespace {

constexpr SendKeyMode kAllModes[] = {SendKeyMode::enterToSend, SendKeyMode::ctrlEnterToSend};

QString modeNameOf(SendKeyMode mode)
{
    switch (mode) {
    case SendKeyMode::ctrlEnterToSend:
        return QStringLiteral("ctrlEnterToSend");
    case SendKeyMode::enterToSend:
        break;
    }
    return QStringLiteral("enterToSend");
}

}  // namespace

QString sendKeyModeStoredText(SendKeyMode mode)
{
    return QStringLiteral("SendKeyMode.") + modeNameOf(mode);
}

SendKeyMode sendKeyModeFromStoredText(const QString& text)
{
    for (SendKeyMode mode : kAllModes) {
        if (sendKeyModeStoredText(mode) == text)
            return mode;
    }
    return SendKeyMode::enterToSend;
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

void SendKeyModeNotifier::chooseMode(const QString& name)
{
    for (SendKeyMode mode : kAllModes) {
        if (modeNameOf(mode) == name) {
            fireAndForget(setSendKeyMode(mode));
            return;
        }
    }
}

QString SendKeyModeNotifier::modeName() const
{
    return modeNameOf(state());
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

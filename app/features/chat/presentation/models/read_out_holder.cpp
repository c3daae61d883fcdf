/*
 * Turns read-out commands into one requested signal carrying an action name, a text and a message
 * id, and holds the playback state reported back through setState. Commands leave that state
 * alone; only toggleTalkMode also changes a property itself.
 */
#include "read_out_holder.h"

#include "core/state/property_changes.h"

namespace zarn {

ReadOutHolder::ReadOutHolder(QObject* parent)
    : QObject(parent)
{
}

QString ReadOutHolder::stateLogText() const
{
    switch (m_state) {
    case Idle:
        return QStringLiteral("TtsState.idle");
    case Loading:
        return QStringLiteral("TtsState.loading");
    case Playing:
        return QStringLiteral("TtsState.playing");
    case Paused:
        return QStringLiteral("TtsState.paused");
    case Error:
        // Leaves the switch for the shared return below, which also covers a value outside the
        // enum.
        break;
    }
    return QStringLiteral("TtsState.error");
}

void ReadOutHolder::speak(const QString& text, const QString& messageId)
{
    Q_EMIT requested(QStringLiteral("speak"), text, messageId);
}

void ReadOutHolder::smartRead(const QString& text, const QString& messageId)
{
    Q_EMIT requested(QStringLiteral("smartRead"), text, messageId);
}

void ReadOutHolder::stop()
{
    Q_EMIT requested(QStringLiteral("stop"), QString(), QString());
}

void ReadOutHolder::toggleTalkMode()
{
    // Directly connected slots run before the flag flips, so they still read the old talk mode.
    Q_EMIT requested(QStringLiteral("toggleTalkMode"), QString(), QString());
    setTalkMode(!m_talkModeEnabled);
}

void ReadOutHolder::setState(TtsState state, const QString& currentMessageId, const QString& errorMessage)
{
    if (m_state == state && m_currentMessageId == currentMessageId && m_errorMessage == errorMessage)
        return;
    // Created before the fields change and asked to emit after all three are stored, so no handler
    // sees a new state beside an old message id.
    const PropertyChanges changes(*this);
    m_state = state;
    m_currentMessageId = currentMessageId;
    m_errorMessage = errorMessage;
    changes.emitChanged(*this);
}

void ReadOutHolder::setTalkMode(bool enabled)
{
    if (m_talkModeEnabled == enabled)
        return;
    m_talkModeEnabled = enabled;
    Q_EMIT talkModeEnabledChanged();
}

}  // namespace zarn

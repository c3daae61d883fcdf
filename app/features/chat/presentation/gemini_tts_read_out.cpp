/*
 * Forwards the read-out commands to the notifier and copies its state back through sync(), so the
 * views change when the notifier's state does and not when a command is issued.
 */
#include "gemini_tts_read_out.h"

#include "gemini_tts_notifier.h"

namespace zarn {

GeminiTtsReadOut::GeminiTtsReadOut(GeminiTtsNotifier& notifier, QObject* parent)
    : ReadOutHolder(parent), m_notifier(notifier)
{
    connect(&m_notifier, &StateNotifierBase::stateChanged, this, &GeminiTtsReadOut::sync);
    // The signal reports only later changes, so the state the notifier already has is copied once
    // here.
    sync();
}

void GeminiTtsReadOut::sync()
{
    const GeminiTtsState& state = m_notifier.state();
    setState(readOutState(state.state), state.currentMessageIdOrEmpty(), state.errorOrEmpty());
    setTalkMode(state.talkModeEnabled);
    // Position updates are the frequent case; the comparison keeps progressChanged quiet when some
    // other part of the state changed.
    if (m_progress != state.progress) {
        m_progress = state.progress;
        Q_EMIT progressChanged();
    }
}

void GeminiTtsReadOut::speak(const QString& text, const QString& messageId)
{
    ReadOutHolder::speak(text, messageId);
    m_notifier.startSpeak(text, messageId);
}

void GeminiTtsReadOut::smartRead(const QString& text, const QString& messageId)
{
    ReadOutHolder::smartRead(text, messageId);
    m_notifier.startSmartRead(text, messageId);
}

void GeminiTtsReadOut::stop()
{
    ReadOutHolder::stop();
    m_notifier.stop();
}

void GeminiTtsReadOut::toggleTalkMode()
{
    // The flag follows the notifier's state through sync().
    Q_EMIT requested(QStringLiteral("toggleTalkMode"), QString(), QString());
    m_notifier.toggleTalkMode();
}

}  // namespace zarn

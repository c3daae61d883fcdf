/*
 * Plays sounds through a backend from the audio module, created by the first playBytes and reused
 * until release. Backend events come back as this object's signals. Release is final: playBytes
 * then throws, while stop does nothing and durationMs gives no value.
 */
#include "audio_player.h"

#include "audio_backend.h"

#include <stdexcept>

namespace zarn {

QtAudioPlayer::QtAudioPlayer(QObject* parent) : AudioPlayer(parent) {}

// Destroys the backend while the QObject base still exists, since its callbacks capture this
// object.
QtAudioPlayer::~QtAudioPlayer() { release(); }

void QtAudioPlayer::ensurePlayer()
{
    if (m_backend)
        return;
    AudioOutputBackend::Events events;
    events.positionChanged = [this](qint64 position) { Q_EMIT positionChanged(position); };
    events.stateChanged = [this](AudioOutputBackend::State state) {
        switch (state) {
        case AudioOutputBackend::State::stopped: Q_EMIT playerStateChanged(PlayerState::stopped); break;
        case AudioOutputBackend::State::playing: Q_EMIT playerStateChanged(PlayerState::playing); break;
        case AudioOutputBackend::State::paused: Q_EMIT playerStateChanged(PlayerState::paused); break;
        case AudioOutputBackend::State::completed: Q_EMIT playerStateChanged(PlayerState::completed); break;
        }
    };
    events.failed = [this](const QString& message) { Q_EMIT playbackFailed(message); };
    // If the factory throws, m_backend stays null and the next playBytes tries again.
    m_backend.reset(audioOutputFactory()(std::move(events)));
}

void QtAudioPlayer::playBytes(const QByteArray& wav)
{
    if (m_released)
        throw std::runtime_error("The audio player was released");
    ensurePlayer();
    m_backend->play(wav);
}

void QtAudioPlayer::stop()
{
    if (m_backend)
        m_backend->stop();
}

std::optional<qint64> QtAudioPlayer::durationMs() const
{
    // An unknown length is reported as 0 or less, so 0 gives no value and 1500 gives 1500.
    if (!m_backend || m_backend->duration() <= 0)
        return std::nullopt;
    return m_backend->duration();
}

void QtAudioPlayer::release()
{
    if (m_released)
        return;
    // Set before the reset, so a nested release returns at once.
    m_released = true;
    m_backend.reset();
}

}  // namespace zarn

#pragma once

#include <QByteArray>
#include <QObject>
#include <memory>
#include <optional>

namespace zarn {

class AudioOutputBackend;

// Plays one sound at a time from memory. The read-out holder uses one for every read-out.
class AudioPlayer : public QObject {
    Q_OBJECT
public:
    enum class PlayerState { stopped, playing, paused, completed };
    Q_ENUM(PlayerState)

    using QObject::QObject;

    // Starts playing a whole WAV file held in memory, replacing what is playing. Throws
    // std::runtime_error when playback cannot start.
    virtual void playBytes(const QByteArray& wav) = 0;
    virtual void stop() = 0;
    // Duration of the current sound in milliseconds, when known.
    virtual std::optional<qint64> durationMs() const = 0;
    // Frees what the player holds; it may not be used afterwards.
    virtual void release() = 0;

Q_SIGNALS:
    void playerStateChanged(zarn::AudioPlayer::PlayerState state);
    void positionChanged(qint64 positionMs);
    // Playback failed after it started (device lost, undecodable data).
    void playbackFailed(const QString& message);
};

// QtMultimedia behind the interface, in the audio module (audio_backend.h). The module is loaded and
// the media player created at the first sound, so a process that never reads anything aloud loads
// neither QtMultimedia nor the audio system.
class QtAudioPlayer : public AudioPlayer {
    Q_OBJECT
public:
    explicit QtAudioPlayer(QObject* parent = nullptr);
    ~QtAudioPlayer() override;

    void playBytes(const QByteArray& wav) override;
    void stop() override;
    std::optional<qint64> durationMs() const override;
    void release() override;

private:
    void ensurePlayer();

    std::unique_ptr<AudioOutputBackend> m_backend;
    bool m_released = false;
};

}  // namespace zarn

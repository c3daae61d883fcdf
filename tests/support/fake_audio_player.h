#pragma once

#include "platform/audio_player.h"

#include <QList>
#include <stdexcept>

namespace zarn::test {

// Stands in for the audio device: records what it was asked to play and lets the test drive
// positions and the end of playback.
class FakeAudioPlayer : public AudioPlayer {
    Q_OBJECT
public:
    using AudioPlayer::AudioPlayer;

    void playBytes(const QByteArray& wav) override
    {
        if (failNextPlay) {
            failNextPlay = false;
            throw std::runtime_error("No audio output device");
        }
        played.append(wav);
        playing = true;
        Q_EMIT playerStateChanged(PlayerState::playing);
    }
    void stop() override
    {
        ++stops;
        playing = false;
    }
    std::optional<qint64> durationMs() const override { return duration; }
    void release() override { released = true; }

    // Playback moves on to `ms`.
    void advanceTo(qint64 ms) { Q_EMIT positionChanged(ms); }
    // Playback reaches the end: the last position, then completed.
    void finish()
    {
        if (duration)
            Q_EMIT positionChanged(*duration);
        playing = false;
        Q_EMIT playerStateChanged(PlayerState::completed);
    }

    QList<QByteArray> played;
    std::optional<qint64> duration;
    bool playing = false;
    bool released = false;
    bool failNextPlay = false;
    int stops = 0;
};

}  // namespace zarn::test

// Playback through QtMultimedia, for the audio module (see platform/audio_backend.h).
#include "platform/audio_backend.h"

#include <QAudioOutput>
#include <QBuffer>
#include <QMediaPlayer>
#include <QUrl>
#include <memory>
#include <utility>

namespace zarn {

namespace {

class MultimediaOutput : public AudioOutputBackend {
public:
    explicit MultimediaOutput(Events events) : m_events(std::move(events))
    {
        m_player.setAudioOutput(&m_output);
        QObject::connect(&m_player, &QMediaPlayer::positionChanged, &m_player, [this](qint64 position) {
            if (m_events.positionChanged)
                m_events.positionChanged(position);
        });
        QObject::connect(&m_player, &QMediaPlayer::mediaStatusChanged, &m_player, [this](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::EndOfMedia)
                report(State::completed);
        });
        QObject::connect(&m_player, &QMediaPlayer::playbackStateChanged, &m_player, [this](QMediaPlayer::PlaybackState state) {
            switch (state) {
            case QMediaPlayer::PlayingState: report(State::playing); break;
            case QMediaPlayer::PausedState: report(State::paused); break;
            case QMediaPlayer::StoppedState:
                // The end of the media is reported as completed by the status change.
                if (m_player.mediaStatus() != QMediaPlayer::EndOfMedia)
                    report(State::stopped);
                break;
            }
        });
        QObject::connect(&m_player, &QMediaPlayer::errorOccurred, &m_player, [this](QMediaPlayer::Error error, const QString& text) {
            if (error != QMediaPlayer::NoError && m_events.failed)
                m_events.failed(text.isEmpty() ? QStringLiteral("Audio playback failed") : text);
        });
    }

    ~MultimediaOutput() override
    {
        // Nothing is reported while the player goes.
        QObject::disconnect(&m_player, nullptr, nullptr, nullptr);
        m_player.stop();
        m_player.setSourceDevice(nullptr);
    }

    void play(const QByteArray& wav) override
    {
        m_player.stop();
        m_player.setSourceDevice(nullptr);
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData(wav);
        buffer->open(QIODevice::ReadOnly);
        // The URL only names the format for the backend; the bytes come from the buffer.
        m_player.setSourceDevice(buffer.get(), QUrl(QStringLiteral("readout.wav")));
        m_buffer = std::move(buffer);
        m_player.play();
    }

    void stop() override { m_player.stop(); }
    qint64 duration() const override { return m_player.duration(); }

private:
    void report(State state)
    {
        if (m_events.stateChanged)
            m_events.stateChanged(state);
    }

    Events m_events;
    // Declared before the player, so the player (which reads it) goes first.
    std::unique_ptr<QBuffer> m_buffer;
    QAudioOutput m_output;
    QMediaPlayer m_player;
};

}  // namespace

}  // namespace zarn

extern "C" Q_DECL_EXPORT zarn::AudioOutputBackend* zarn_audio_create_output(zarn::AudioOutputBackend::Events events)
{
    return new zarn::MultimediaOutput(std::move(events));
}

#include "audio_player.h"

#include <QAudioOutput>
#include <QBuffer>
#include <QMediaPlayer>
#include <QUrl>
#include <stdexcept>

namespace zarn {

QtAudioPlayer::QtAudioPlayer(QObject* parent) : AudioPlayer(parent) {}

QtAudioPlayer::~QtAudioPlayer() { release(); }

void QtAudioPlayer::ensurePlayer()
{
    if (m_player)
        return;
    m_player = new QMediaPlayer(this);
    m_output = new QAudioOutput(this);
    m_player->setAudioOutput(m_output);
    connect(m_player, &QMediaPlayer::positionChanged, this, &AudioPlayer::positionChanged);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::EndOfMedia)
            Q_EMIT playerStateChanged(PlayerState::completed);
    });
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState state) {
        switch (state) {
        case QMediaPlayer::PlayingState: Q_EMIT playerStateChanged(PlayerState::playing); break;
        case QMediaPlayer::PausedState: Q_EMIT playerStateChanged(PlayerState::paused); break;
        case QMediaPlayer::StoppedState:
            // The end of the media is reported as completed by the status change.
            if (m_player->mediaStatus() != QMediaPlayer::EndOfMedia)
                Q_EMIT playerStateChanged(PlayerState::stopped);
            break;
        }
    });
    connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error, const QString& text) {
        if (error != QMediaPlayer::NoError)
            Q_EMIT playbackFailed(text.isEmpty() ? QStringLiteral("Audio playback failed") : text);
    });
}

void QtAudioPlayer::playBytes(const QByteArray& wav)
{
    if (m_released)
        throw std::runtime_error("The audio player was released");
    ensurePlayer();
    m_player->stop();
    m_player->setSourceDevice(nullptr);
    QBuffer* previous = std::exchange(m_buffer, new QBuffer(this));
    m_buffer->setData(wav);
    m_buffer->open(QIODevice::ReadOnly);
    // The URL only names the format for the backend; the bytes come from the buffer.
    m_player->setSourceDevice(m_buffer, QUrl(QStringLiteral("readout.wav")));
    if (previous)
        previous->deleteLater();
    m_player->play();
}

void QtAudioPlayer::stop()
{
    if (m_player)
        m_player->stop();
}

std::optional<qint64> QtAudioPlayer::durationMs() const
{
    if (!m_player || m_player->duration() <= 0)
        return std::nullopt;
    return m_player->duration();
}

void QtAudioPlayer::release()
{
    if (m_released)
        return;
    m_released = true;
    if (m_player) {
        disconnect(m_player, nullptr, this, nullptr);
        m_player->stop();
        delete m_player;
        m_player = nullptr;
    }
    delete m_output;
    m_output = nullptr;
    delete m_buffer;
    m_buffer = nullptr;
}

}  // namespace zarn

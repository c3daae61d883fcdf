// The microphone through QtMultimedia, for the audio module (see platform/audio_backend.h).
#include "platform/audio_backend.h"

#include <QAudioDevice>
#include <QAudioInput>
#include <QCoroSignal>
#include <QFileInfo>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaRecorder>
#include <QUrl>
#include <chrono>
#include <memory>
#include <stdexcept>

namespace zarn {

namespace {

// A recording lives in three linked objects that start() builds, stop() reads the finished file's
// path from, and release() tears down. stop() leaves them in place, so they stay until the next
// start(), release() or the destructor.
class MultimediaRecorder : public AudioRecorder {
public:
    ~MultimediaRecorder() override { release(); }

    QCoro::Task<bool> hasPermission() override;
    QCoro::Task<> start(QString path, AudioRecordingSettings settings) override;
    QCoro::Task<std::optional<QString>> stop() override;
    void release() override;

private:
    std::unique_ptr<QMediaCaptureSession> m_session;
    std::unique_ptr<QAudioInput> m_input;
    std::unique_ptr<QMediaRecorder> m_recorder;
};

QCoro::Task<bool> MultimediaRecorder::hasPermission()
{
    co_return !QMediaDevices::audioInputs().isEmpty();
}

QCoro::Task<> MultimediaRecorder::start(QString path, AudioRecordingSettings settings)
{
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    // Checked before release(), so when no device is found the exception leaves an earlier
    // recording untouched.
    if (device.isNull())
        throw std::runtime_error("No microphone found");
    release();
    m_session = std::make_unique<QMediaCaptureSession>();
    m_input = std::make_unique<QAudioInput>(device);
    m_recorder = std::make_unique<QMediaRecorder>();
    m_session->setAudioInput(m_input.get());
    m_session->setRecorder(m_recorder.get());

    QMediaFormat format(QMediaFormat::Wave);
    format.setAudioCodec(QMediaFormat::AudioCodec::Wave);
    m_recorder->setMediaFormat(format);
    m_recorder->setAudioSampleRate(settings.sampleRate);
    m_recorder->setAudioChannelCount(settings.channels);
    m_recorder->setAudioBitRate(settings.bitRate);
    m_recorder->setOutputLocation(QUrl::fromLocalFile(path));
    m_recorder->record();
    // Catches only an error already set when record() returns; one that arises later is thrown by
    // stop().
    if (m_recorder->error() != QMediaRecorder::NoError)
        throw std::runtime_error(m_recorder->errorString().toStdString());
    co_return;
}

QCoro::Task<std::optional<QString>> MultimediaRecorder::stop()
{
    if (!m_recorder)
        co_return std::nullopt;
    // A recorder that has already stopped by itself skips the wait and goes straight to the error
    // check.
    if (m_recorder->recorderState() != QMediaRecorder::StoppedState) {
        m_recorder->stop();
        // The file is finished only once the recorder reports that it stopped.
        while (m_recorder->recorderState() != QMediaRecorder::StoppedState) {
            // The five seconds bound each wait, not the whole loop: a change to a state other than
            // stopped starts a fresh wait, and a wait that runs out gives an empty result.
            const auto changed = co_await qCoro(m_recorder.get(), &QMediaRecorder::recorderStateChanged, std::chrono::seconds(5));
            if (!changed)
                throw std::runtime_error("The recorder did not stop");
        }
    }
    if (m_recorder->error() != QMediaRecorder::NoError)
        throw std::runtime_error(m_recorder->errorString().toStdString());
    // The recorder's own answer is used rather than the path passed to start(), as the backend may
    // adjust the location. An empty one gives nullopt, the same result as when no recording was
    // started.
    const QString path = m_recorder->actualLocation().toLocalFile();
    if (path.isEmpty())
        co_return std::nullopt;
    co_return path;
}

void MultimediaRecorder::release()
{
    // Also runs with nothing recorded, from start() and the destructor: the null check and the
    // resets then do nothing.
    if (m_recorder && m_recorder->recorderState() != QMediaRecorder::StoppedState)
        m_recorder->stop();
    m_recorder.reset();
    m_input.reset();
    m_session.reset();
}

}  // namespace

}  // namespace zarn

extern "C" Q_DECL_EXPORT zarn::AudioRecorder* zarn_audio_create_recorder()
{
    return new zarn::MultimediaRecorder();
}

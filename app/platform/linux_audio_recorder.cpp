#include "linux_audio_recorder.h"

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
#include <stdexcept>

namespace zarn {

LinuxAudioRecorder::LinuxAudioRecorder() = default;

LinuxAudioRecorder::~LinuxAudioRecorder()
{
    release();
}

QCoro::Task<bool> LinuxAudioRecorder::hasPermission()
{
    co_return !QMediaDevices::audioInputs().isEmpty();
}

QCoro::Task<> LinuxAudioRecorder::start(QString path, AudioRecordingSettings settings)
{
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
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
    if (m_recorder->error() != QMediaRecorder::NoError)
        throw std::runtime_error(m_recorder->errorString().toStdString());
    co_return;
}

QCoro::Task<std::optional<QString>> LinuxAudioRecorder::stop()
{
    if (!m_recorder)
        co_return std::nullopt;
    if (m_recorder->recorderState() != QMediaRecorder::StoppedState) {
        m_recorder->stop();
        // The file is finished only once the recorder reports that it stopped.
        while (m_recorder->recorderState() != QMediaRecorder::StoppedState) {
            const auto changed = co_await qCoro(m_recorder.get(), &QMediaRecorder::recorderStateChanged, std::chrono::seconds(5));
            if (!changed)
                throw std::runtime_error("The recorder did not stop");
        }
    }
    if (m_recorder->error() != QMediaRecorder::NoError)
        throw std::runtime_error(m_recorder->errorString().toStdString());
    const QString path = m_recorder->actualLocation().toLocalFile();
    if (path.isEmpty())
        co_return std::nullopt;
    co_return path;
}

void LinuxAudioRecorder::release()
{
    if (m_recorder && m_recorder->recorderState() != QMediaRecorder::StoppedState)
        m_recorder->stop();
    m_recorder.reset();
    m_input.reset();
    m_session.reset();
}

std::unique_ptr<AudioRecorder> createPlatformAudioRecorder()
{
    return std::make_unique<LinuxAudioRecorder>();
}

}  // namespace zarn

/*
 * Passes calls on to an inner recorder that recorder() gets from the audio backend's factory on
 * first use and then keeps. hasPermission() and start() may create it; stop() and release() do
 * not, so before first use they give no path and do nothing.
 */
#include "linux_audio_recorder.h"

#include "audio_backend.h"

namespace zarn {

LinuxAudioRecorder::LinuxAudioRecorder() = default;

LinuxAudioRecorder::~LinuxAudioRecorder()
{
    release();
}

AudioRecorder& LinuxAudioRecorder::recorder()
{
    // If the factory throws, m_recorder stays empty and the next call tries again.
    if (!m_recorder)
        m_recorder.reset(audioRecorderFactory()());
    return *m_recorder;
}

QCoro::Task<bool> LinuxAudioRecorder::hasPermission()
{
    const bool allowed = co_await recorder().hasPermission();
    co_return allowed;
}

QCoro::Task<> LinuxAudioRecorder::start(QString path, AudioRecordingSettings settings)
{
    co_await recorder().start(std::move(path), settings);
}

QCoro::Task<std::optional<QString>> LinuxAudioRecorder::stop()
{
    if (!m_recorder)
        co_return std::nullopt;
    std::optional<QString> path = co_await m_recorder->stop();
    co_return path;
}

void LinuxAudioRecorder::release()
{
    if (m_recorder)
        m_recorder->release();
}

std::unique_ptr<AudioRecorder> createPlatformAudioRecorder()
{
    return std::make_unique<LinuxAudioRecorder>();
}

}  // namespace zarn

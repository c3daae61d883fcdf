#pragma once

#include "audio_recorder.h"

#include <memory>

namespace zarn {

// The microphone through QtMultimedia, in the audio module (audio_backend.h), which is loaded at the
// first question or recording: a process that never records does not load the sound system. Qt 6.4
// has no permission API, so "permission" means a microphone exists. The device's gain, echo and noise
// processing are not controllable here and stay as the system sets them. A module that cannot be
// loaded fails the call with its reason.
class LinuxAudioRecorder : public AudioRecorder {
public:
    LinuxAudioRecorder();
    ~LinuxAudioRecorder() override;

    QCoro::Task<bool> hasPermission() override;
    QCoro::Task<> start(QString path, AudioRecordingSettings settings) override;
    QCoro::Task<std::optional<QString>> stop() override;
    void release() override;

private:
    AudioRecorder& recorder();

    std::unique_ptr<AudioRecorder> m_recorder;
};

// The recorder this platform uses for dictation.
std::unique_ptr<AudioRecorder> createPlatformAudioRecorder();

}  // namespace zarn

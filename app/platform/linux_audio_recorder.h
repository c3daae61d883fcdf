#pragma once

#include "audio_recorder.h"

#include <memory>

class QAudioInput;
class QMediaCaptureSession;
class QMediaRecorder;

namespace zarn {

// The microphone through QtMultimedia. Qt 6.4 has no permission API, so "permission" means a
// microphone exists. The device's gain, echo and noise processing are not controllable here and
// stay as the system sets them.
class LinuxAudioRecorder : public AudioRecorder {
public:
    LinuxAudioRecorder();
    ~LinuxAudioRecorder() override;

    QCoro::Task<bool> hasPermission() override;
    QCoro::Task<> start(QString path, AudioRecordingSettings settings) override;
    QCoro::Task<std::optional<QString>> stop() override;
    void release() override;

private:
    std::unique_ptr<QMediaCaptureSession> m_session;
    std::unique_ptr<QAudioInput> m_input;
    std::unique_ptr<QMediaRecorder> m_recorder;
};

// The recorder this platform uses for dictation.
std::unique_ptr<AudioRecorder> createPlatformAudioRecorder();

}  // namespace zarn

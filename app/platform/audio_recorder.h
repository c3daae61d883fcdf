#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

namespace zarn {

// How dictation records: fixed for speech transcription.
struct AudioRecordingSettings {
    int sampleRate = 16000;
    int channels = 1;
    int bitRate = 128000;
    bool autoGain = false;
    bool echoCancellation = false;
    bool noiseSuppression = false;
};

// Records the microphone into a WAV file. Implementations: LinuxAudioRecorder (QtMultimedia) and
// the tests' fake. Failures are thrown as std::exception (what() is shown to the user).
class AudioRecorder {
public:
    virtual ~AudioRecorder() = default;

    // Whether the microphone may be used; asks the user where the platform has such a question.
    virtual QCoro::Task<bool> hasPermission() = 0;
    // Starts writing to `path` (created or replaced).
    virtual QCoro::Task<> start(QString path, AudioRecordingSettings settings) = 0;
    // Stops; the path of the written file, or none when nothing was written.
    virtual QCoro::Task<std::optional<QString>> stop() = 0;
    // Frees the device; the recorder is not used afterwards.
    virtual void release() {}
};

}  // namespace zarn

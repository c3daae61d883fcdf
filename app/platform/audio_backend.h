#pragma once

#include "audio_recorder.h"

#include <QByteArray>
#include <QString>
#include <functional>

namespace zarn {

// What the audio module (libzarn_audio: QtMultimedia and, through it, the sound system) offers. The
// application loads the module on first use, so a process that never plays or records loads none of
// it. Plain interfaces only: nothing of the application is linked into the module.
class AudioOutputBackend {
public:
    enum class State { stopped, playing, paused, completed };
    struct Events {
        std::function<void(State)> stateChanged;
        std::function<void(qint64)> positionChanged;
        std::function<void(QString)> failed;
    };

    virtual ~AudioOutputBackend() = default;
    // Starts playing a whole WAV file held in memory; throws std::runtime_error when it cannot.
    virtual void play(const QByteArray& wav) = 0;
    virtual void stop() = 0;
    // Milliseconds; 0 or less while unknown.
    virtual qint64 duration() const = 0;
};

// The module's entry points, resolved by these names.
using CreateAudioOutputFunction = AudioOutputBackend* (*)(AudioOutputBackend::Events events);
using CreateAudioRecorderFunction = AudioRecorder* (*)();
inline constexpr char kCreateAudioOutputName[] = "zarn_audio_create_output";
inline constexpr char kCreateAudioRecorderName[] = "zarn_audio_create_recorder";

// The module beside the running binary, loaded at the first call; throw std::runtime_error when it
// cannot be loaded.
CreateAudioOutputFunction audioOutputFactory();
CreateAudioRecorderFunction audioRecorderFactory();

}  // namespace zarn

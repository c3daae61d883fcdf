#pragma once

#include "core/errors/result.h"
#include "core/state/state_notifier.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>

namespace zarn {

class AudioRecorder;
class GeminiDataSource;

struct VoiceInputState {
    bool isRecording = false;
    bool isTranscribing = false;
    std::optional<QString> error;
    std::optional<QString> transcription;  // until the chat input takes it; may be empty

    friend bool operator==(const VoiceInputState&, const VoiceInputState&) = default;
};

// Dictation for the chat input: the first toggle records the microphone to a temporary WAV file,
// the second stops, has the recording transcribed and publishes the text. Operations never throw;
// failures end in `error`. The recording holds the user's voice, so it is written into a private
// folder (owner-only, unpredictable name, made on the first recording and removed with the holder),
// and its file is deleted on every path once the recording has ended, including failed stops and
// reads.
class VoiceInputNotifier : public StateNotifier<VoiceInputState> {
    Q_OBJECT
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY stateChanged)
    Q_PROPERTY(bool isTranscribing READ isTranscribing NOTIFY stateChanged)
    Q_PROPERTY(QString error READ errorText NOTIFY stateChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY stateChanged)
    Q_PROPERTY(QString transcription READ transcriptionText NOTIFY stateChanged)
    Q_PROPERTY(bool hasTranscription READ hasTranscription NOTIFY stateChanged)
public:
    // Turns recorded WAV bytes into text, or a failure whose message is shown. The chat repository
    // provides this in the application; `modelClientTranscriber` adapts the model client directly.
    using Transcriber = std::function<QCoro::Task<Result<QString>>(QByteArray wav)>;

    // The private folder is made inside `tempFolder`; empty means the system's temporary folder.
    VoiceInputNotifier(std::unique_ptr<AudioRecorder> recorder, Transcriber transcriber, QString tempFolder = {},
                       QObject* parent = nullptr);
    ~VoiceInputNotifier() override;

    QCoro::Task<> toggleRecording();
    QCoro::Task<> startRecording();
    QCoro::Task<> stopRecording();
    Q_INVOKABLE void clearTranscription();
    // Releases the recorder (also done on destruction).
    void dispose();

    // For QML: the same started without being awaited.
    Q_INVOKABLE void toggle();

    bool isRecording() const { return state().isRecording; }
    bool isTranscribing() const { return state().isTranscribing; }
    QString errorText() const { return state().error.value_or(QString()); }
    bool hasError() const { return state().error.has_value(); }
    QString transcriptionText() const { return state().transcription.value_or(QString()); }
    bool hasTranscription() const { return state().transcription.has_value(); }

    // The model client's transcription as a Transcriber: its failure message becomes the failure.
    static Transcriber modelClientTranscriber(GeminiDataSource& modelClient);

private:
    QCoro::Task<> transcribe(QByteArray wav);
    void update(const std::function<void(VoiceInputState&)>& change);
    static void deleteRecording(const QString& path);
    // The path for a new recording inside the private folder; throws when the folder cannot be made.
    QString newRecordingPath();

    std::unique_ptr<AudioRecorder> m_recorder;
    Transcriber m_transcriber;
    QString m_tempFolder;
    std::unique_ptr<QTemporaryDir> m_recordingFolder;
    QString m_currentPath;  // the file being recorded to
};

// The process-wide entry ("voiceInputProvider") is set by start-up once the chat repository exists;
// null until then.
VoiceInputNotifier* voiceInputProvider();
void setVoiceInputProvider(VoiceInputNotifier* holder);

}  // namespace zarn

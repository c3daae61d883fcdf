#pragma once

#include "core/errors/result.h"
#include "features/chat/presentation/chat_holders.h"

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
class VoiceInputNotifier : public zarn::VoiceInputHolder {
    Q_OBJECT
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
    void clearTranscription() override;
    // Releases the recorder (also done on destruction).
    void dispose();

    // For QML: the same started without being awaited.
    void toggle() override;

    const VoiceInputState& state() const { return m_state; }
    bool isRecording() const override { return state().isRecording; }
    bool isTranscribing() const override { return state().isTranscribing; }
    QString errorText() const override { return state().error.value_or(QString()); }
    bool hasError() const override { return state().error.has_value(); }
    QString transcriptionText() const override { return state().transcription.value_or(QString()); }
    bool hasTranscription() const override { return state().transcription.has_value(); }

    // The model client's transcription as a Transcriber: its failure message becomes the failure.
    static Transcriber modelClientTranscriber(GeminiDataSource& modelClient);

private:
    QCoro::Task<> transcribe(QByteArray wav);
    void setState(VoiceInputState next);
    void update(const std::function<void(VoiceInputState&)>& change);
    static void deleteRecording(const QString& path);
    // The path for a new recording inside the private folder; throws when the folder cannot be made.
    QString newRecordingPath();

    VoiceInputState m_state;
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

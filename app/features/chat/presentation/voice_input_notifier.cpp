/*
 * Records the user's voice to a temporary file, reads it into memory, deletes the file and passes
 * the bytes to a transcriber. toggleRecording() starts or stops by the isRecording flag;
 * stopRecording() goes on into transcribe(), which ends in a text or an error. Steps report
 * through update(), so views hear only of real changes. The methods are coroutines that may resume
 * after the holder is destroyed, so they check a QPointer after each wait before they touch a
 * member. m_currentPath names the recording that still has to be cleaned up.
 */
#include "voice_input_notifier.h"

#include "core/errors/exceptions.h"
#include "core/state/property_changes.h"
#include "core/utils/fire_and_forget.h"
#include "features/chat/data/datasources/gemini_data_source.h"
#include "platform/audio_recorder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <exception>
#include <stdexcept>
#include <utility>

namespace zarn {

namespace {

// An AppException carries its own message; for other exceptions what() is read as UTF-8.
QString textOf(const std::exception& error)
{
    if (const auto* app = dynamic_cast<const AppException*>(&error))
        return app->message();
    return QString::fromUtf8(error.what());
}

VoiceInputNotifier* g_voiceInput = nullptr;

}  // namespace

VoiceInputNotifier::VoiceInputNotifier(std::unique_ptr<AudioRecorder> recorder, Transcriber transcriber,
                                       QString tempFolder, QObject* parent)
    : VoiceInputHolder(parent),
      m_recorder(std::move(recorder)),
      m_transcriber(std::move(transcriber)),
      m_tempFolder(tempFolder.isEmpty() ? QDir::tempPath() : std::move(tempFolder))
{
}

VoiceInputNotifier::~VoiceInputNotifier()
{
    // The recorder is released first, so the file is deleted only after recording has ended.
    dispose();
    // A recording still running when the application ends must not stay behind.
    if (!m_currentPath.isEmpty())
        deleteRecording(m_currentPath);
    // Another holder registered in the meantime stays registered.
    if (g_voiceInput == this)
        g_voiceInput = nullptr;
}

void VoiceInputNotifier::setState(VoiceInputState next)
{
    // Built before the assignment and used after it, so that it spans the old and the new state;
    // the order of these lines matters.
    const PropertyChanges changes(*this, "stateChanged()");
    m_state = std::move(next);
    changes.emitChanged(*this);
    Q_EMIT stateChanged();
}

// Applies the change to a copy and publishes it only if it differs, so clearing a transcription
// that is already absent emits nothing.
void VoiceInputNotifier::update(const std::function<void(VoiceInputState&)>& change)
{
    VoiceInputState next = state();
    change(next);
    if (next != state())
        setState(std::move(next));
}

void VoiceInputNotifier::deleteRecording(const QString& path)
{
    if (!path.isEmpty() && QFile::exists(path))
        QFile::remove(path);
}

QString VoiceInputNotifier::newRecordingPath()
{
    // The folder is created on the first recording and used again for later ones, each with its
    // own file name taken from the clock in milliseconds.
    if (!m_recordingFolder || !m_recordingFolder->isValid()) {
        // mkdtemp: a random name, mode 0700.
        m_recordingFolder = std::make_unique<QTemporaryDir>(QDir(m_tempFolder).filePath(QStringLiteral("zarn-voice-XXXXXX")));
        if (!m_recordingFolder->isValid()) {
            // Copied before the reset, which destroys the object that holds the text.
            const QString reason = m_recordingFolder->errorString();
            m_recordingFolder.reset();
            throw std::runtime_error(QStringLiteral("no private folder for the recording (%1)").arg(reason).toStdString());
        }
    }
    return m_recordingFolder->filePath(QStringLiteral("voice_input_%1.wav").arg(QDateTime::currentMSecsSinceEpoch()));
}

QCoro::Task<> VoiceInputNotifier::toggleRecording()
{
    if (state().isRecording)
        co_await stopRecording();
    else
        co_await startRecording();
}

void VoiceInputNotifier::toggle()
{
    fireAndForget(toggleRecording());
}

QCoro::Task<> VoiceInputNotifier::startRecording()
{
    // After dispose() there is no recorder, and starting or stopping does nothing.
    if (!m_recorder)
        co_return;
    // Lives in the coroutine and turns null when the holder is destroyed, so after a wait it can
    // be asked without touching this.
    QPointer<VoiceInputNotifier> self(this);
    try {
        const bool allowed = co_await m_recorder->hasPermission();
        if (!self)
            co_return;
        if (!allowed) {
            update([](VoiceInputState& s) { s.error = QStringLiteral("Microphone permission denied"); });
            co_return;
        }
        // A recording started again without a stop is replaced, not left behind.
        if (!m_currentPath.isEmpty())
            deleteRecording(std::exchange(m_currentPath, QString()));
        const QString path = newRecordingPath();
        // Set before start(), so that the catch block and the destructor can find a file the
        // recorder has only begun.
        m_currentPath = path;
        co_await m_recorder->start(path, AudioRecordingSettings{});
        if (!self)
            co_return;
        // The previous error and transcription are cleared only once recording really runs.
        update([](VoiceInputState& s) {
            s.isRecording = true;
            s.error.reset();
            s.transcription.reset();
        });
    } catch (const std::exception& error) {
        if (!self)
            co_return;
        // A recorder that failed half-way may have left a file with some of the user's voice.
        deleteRecording(m_currentPath);
        m_currentPath.clear();
        update([message = textOf(error)](VoiceInputState& s) { s.error = QStringLiteral("Failed to start recording: ") + message; });
    }
}

QCoro::Task<> VoiceInputNotifier::stopRecording()
{
    if (!m_recorder)
        co_return;
    QPointer<VoiceInputNotifier> self(this);
    // The path moves into this coroutine, which now does the deleting, and m_currentPath is left
    // empty for the next recording.
    const QString startedPath = std::exchange(m_currentPath, QString());
    // Both are declared outside the try block: the catch block needs path, and the transcription
    // after it needs wav.
    std::optional<QString> path;
    QByteArray wav;
    try {
        path = co_await m_recorder->stop();
        if (!self)
            co_return;
        if (!path) {
            deleteRecording(startedPath);
            update([](VoiceInputState& s) {
                s.isRecording = false;
                s.isTranscribing = false;
                s.error = QStringLiteral("Recording failed: No path returned");
            });
            co_return;
        }
        if (!QFile::exists(*path)) {
            deleteRecording(startedPath);
            update([](VoiceInputState& s) {
                s.isRecording = false;
                s.isTranscribing = false;
                s.error = QStringLiteral("Recording file not found");
            });
            co_return;
        }
        // Both flags change in one update, so views go straight from recording to transcribing
        // with no idle state between.
        update([](VoiceInputState& s) {
            s.isRecording = false;
            s.isTranscribing = true;
        });
        QFile file(*path);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error(file.errorString().toStdString());
        wav = file.readAll();
        file.close();
    } catch (const std::exception& error) {
        if (!self)
            co_return;
        // Unlike a plain failure report, the recording is removed here too: it holds the user's voice.
        deleteRecording(startedPath);
        if (path)
            deleteRecording(*path);
        update([message = textOf(error)](VoiceInputState& s) {
            s.isRecording = false;
            s.isTranscribing = false;
            s.error = QStringLiteral("Failed to stop recording: ") + message;
        });
        co_return;
    }
    // The bytes are in memory now; the file is not needed for the transcription.
    deleteRecording(*path);
    // The recorder may report another file than the one it was given; then both are deleted.
    if (*path != startedPath)
        deleteRecording(startedPath);
    co_await transcribe(std::move(wav));
}

QCoro::Task<> VoiceInputNotifier::transcribe(QByteArray wav)
{
    QPointer<VoiceInputNotifier> self(this);
    try {
        Result<QString> result = co_await m_transcriber(std::move(wav));
        if (!self)
            co_return;
        // A returned failure is shown with its own message, while an exception gets the prefix
        // "Transcription failed: ". Both end the transcribing state.
        if (result.isFailure()) {
            update([message = result.failure().message()](VoiceInputState& s) {
                s.isTranscribing = false;
                s.error = message;
            });
        } else {
            update([text = std::move(result).value()](VoiceInputState& s) {
                s.isTranscribing = false;
                s.transcription = text;
            });
        }
    } catch (const std::exception& error) {
        if (!self)
            co_return;
        update([message = textOf(error)](VoiceInputState& s) {
            s.isTranscribing = false;
            s.error = QStringLiteral("Transcription failed: ") + message;
        });
    }
}

void VoiceInputNotifier::clearTranscription()
{
    update([](VoiceInputState& s) { s.transcription.reset(); });
}

void VoiceInputNotifier::dispose()
{
    // Makes a second call harmless, as when the destructor follows an explicit dispose().
    if (m_recorder) {
        m_recorder->release();
        m_recorder.reset();
    }
}

VoiceInputNotifier::Transcriber VoiceInputNotifier::modelClientTranscriber(GeminiDataSource& modelClient)
{
    // Holds the client by reference, so the client must outlive the transcriber. An AppException
    // becomes a failure result; other exceptions pass on to the catch block in transcribe().
    return [&modelClient](QByteArray wav) -> QCoro::Task<Result<QString>> {
        try {
            co_return Result<QString>(co_await modelClient.transcribeAudio(std::move(wav)));
        } catch (const AppException& error) {
            co_return Result<QString>(ServerFailure(error.message()));
        }
    };
}

VoiceInputNotifier* voiceInputProvider()
{
    // Null until a holder is set, and again after that holder is destroyed.
    return g_voiceInput;
}

void setVoiceInputProvider(VoiceInputNotifier* holder)
{
    // Stores the pointer without taking ownership.
    g_voiceInput = holder;
}

}  // namespace zarn

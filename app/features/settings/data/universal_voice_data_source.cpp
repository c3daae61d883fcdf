/*
 * Guards the speech recognizer and the speech output with ready flags, so that calls made before a
 * successful initialization are refused or skipped instead of reaching the engines. The initialize
 * methods set the flags, and the listening and speaking methods test them first. Recognition
 * problems are logged and then thrown as AIException, while speech output problems are logged and
 * returned as a text or dropped. The listening flag is also cleared from the recognizer's own
 * callbacks, so a session that ends by itself needs no stopListening().
 */
#include "universal_voice_data_source.h"

#include "core/errors/exceptions.h"
#include "core/logging/logger_service.h"
#include "platform/platform_tts_service.h"

namespace zarn {

UniversalVoiceDataSource::UniversalVoiceDataSource(std::shared_ptr<SpeechRecognizer> recognizer, PlatformTTSService& speech,
                                                   LoggerService& logger)
    : m_recognizer(std::move(recognizer)), m_speech(speech), m_logger(logger)
{
}

QCoro::Task<> UniversalVoiceDataSource::initializeSpeech()
{
    // A false answer and an exception both end up below the try block, so that one place logs the
    // failure and throws.
    QString failure;
    bool missing = false;
    try {
        // Both listeners capture this without owning it, so the recognizer must not call them once
        // this object is gone.
        SpeechRecognizer::ErrorListener onError = [this](const QString& error) {
            m_logger.error(QStringLiteral("Speech recognition error"), error);
            m_listening = false;
        };
        // Either of these two statuses ends the session here, after which startListening() accepts
        // a new call.
        SpeechRecognizer::StatusListener onStatus = [this](const QString& status) {
            m_logger.debug(QStringLiteral("Speech status: ") + status);
            if (status == QLatin1String("done") || status == QLatin1String("notListening"))
                m_listening = false;
        };
        const bool ready = co_await m_recognizer->initialize(std::move(onError), std::move(onStatus));
        // Stored before the test, so a repeated initialization that answers false also withdraws
        // an earlier readiness.
        m_recognitionReady = ready;
        if (ready) {
            m_logger.info(QStringLiteral("Speech recognition initialized"));
            co_return;
        }
        failure = QStringLiteral("Speech recognition not available");
    } catch (const MissingSpeechRecognizer& error) {
        failure = QString::fromUtf8(error.what());
        // Tells a missing recognizer from one that failed, since the two are reported with
        // different texts below.
        missing = true;
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    m_logger.error(QStringLiteral("Failed to initialize speech recognition"), failure);
    if (missing) {
        m_logger.warning(QStringLiteral("Speech recognition plugin not available on this platform. Running in TTS-only mode."));
        m_recognitionReady = false;
        throw AIException(QStringLiteral("Speech recognition not available on Windows. Voice output only."));
    }
    throw AIException(QStringLiteral("Failed to initialize speech: ") + failure);
}

// Does not pass a std::exception on: the flag goes false, and speak() then answers
// kOutputUnavailable. Completing without an exception therefore does not mean that speech output
// is ready; isSpeechOutputReady() tells.
QCoro::Task<> UniversalVoiceDataSource::initializeTTS()
{
    try {
        const bool ready = co_await m_speech.initialize();
        m_speechOutputReady = ready;
        if (ready)
            m_logger.info(QStringLiteral("TTS initialized for platform: ") + ttsPlatformText(m_speech.currentPlatform()));
        else
            m_logger.warning(QStringLiteral("TTS initialization failed, continuing without TTS support"));
    } catch (const std::exception& error) {
        m_logger.error(QStringLiteral("Failed to initialize TTS"), QString::fromUtf8(error.what()));
        m_speechOutputReady = false;
    }
}

QCoro::Task<> UniversalVoiceDataSource::startListening(QString localeId, std::function<void(const QString&)> onResult)
{
    // VoiceRepositoryImpl::startListening searches the message for these words to choose its
    // failure, so the two texts must change together.
    if (!m_recognitionReady)
        throw AIException(QStringLiteral("Speech recognition not initialized"));
    // A second call counts as success, but its locale and onResult are dropped and the running
    // session keeps the first listener.
    if (m_listening) {
        m_logger.warning(QStringLiteral("Already listening"));
        co_return;
    }
    QString failure;
    try {
        // The listener holds its own copy of onResult, so it does not depend on this coroutine's
        // frame. Empty results are filtered out and do not reach the caller.
        SpeechRecognizer::ResultListener listener = [onResult](const QString& words) {
            if (!words.isEmpty())
                onResult(words);
        };
        co_await m_recognizer->listen(std::move(localeId), std::move(listener));
        // Set only after listen() has completed, so a throw leaves the flag false and the start
        // can be tried again.
        m_listening = true;
        m_logger.info(QStringLiteral("Started listening"));
        co_return;
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    m_logger.error(QStringLiteral("Failed to start listening"), failure);
    throw AIException(QStringLiteral("Failed to start listening: ") + failure);
}

QCoro::Task<> UniversalVoiceDataSource::stopListening()
{
    if (!m_listening)
        co_return;
    QString failure;
    try {
        co_await m_recognizer->stop();
        // Cleared only after stop() has succeeded; after a failure the flag stays true, and
        // another stopListening() call reaches the recognizer again.
        m_listening = false;
        m_logger.info(QStringLiteral("Stopped listening"));
        co_return;
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    m_logger.error(QStringLiteral("Failed to stop listening"), failure);
    throw AIException(QStringLiteral("Failed to stop listening: ") + failure);
}

QCoro::Task<QString> UniversalVoiceDataSource::speak(QString text, QString language, double rate, double pitch, double volume)
{
    if (!m_speechOutputReady) {
        m_logger.warning(QStringLiteral("TTS not initialized, skipping speech"));
        co_return QString::fromLatin1(kOutputUnavailable);
    }
    try {
        // Both excerpts are cut before text is moved into the call below, because text must not be
        // read after the move. A text shorter than the limit is taken whole.
        const QString head = text.left(50);
        const QString shortHead = text.left(30);
        const bool spoken = co_await m_speech.speak(std::move(text), std::move(language), rate, pitch, volume);
        if (spoken) {
            m_logger.info(QStringLiteral("Speaking: ") + head + QStringLiteral("..."));
            co_return QString();
        }
        m_logger.warning(QStringLiteral("TTS speak returned false - text: \"") + shortHead + QStringLiteral("\""));
    } catch (const std::exception& error) {
        m_logger.error(QStringLiteral("Failed to speak"), QString::fromUtf8(error.what()));
    }
    // A false answer and a caught exception share this text; only the log tells them apart.
    co_return QString::fromLatin1(kOutputFailed);
}

QCoro::Task<> UniversalVoiceDataSource::stopSpeaking()
{
    if (!m_speechOutputReady)
        co_return;
    m_speech.stop();
    m_logger.info(QStringLiteral("Stopped speaking"));
}

// The flag is tested first, so the speech service is not asked before its initialization has
// succeeded.
bool UniversalVoiceDataSource::isSpeaking() { return m_speechOutputReady && m_speech.isSpeaking(); }

}  // namespace zarn

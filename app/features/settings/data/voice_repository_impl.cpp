/*
 * Turns the exceptions and text answers of the voice data source, the microphone permission and
 * the storage into Result values. Most methods follow one pattern: await the call, keep a thrown
 * exception, and let fail() log it and convert it to a Failure. Settings differ: a failed read
 * gives the defaults, and a failed write gives a fixed CacheFailure. Speaking joins the two sides,
 * since it loads the stored settings and hands them to the data source with the text.
 */
#include "voice_repository_impl.h"

#include "core/errors/error_handler.h"
#include "core/errors/exceptions.h"
#include "core/logging/logger_service.h"
#include "core/services/storage_service.h"
#include "platform/speech_recognizer.h"

namespace zarn {

namespace {

// An exception_ptr can only be examined by throwing it again. AppException is caught first so that
// its message() is used rather than what(). The pointer must not be null, as rethrowing a null one
// is undefined.
QString exceptionMessage(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AppException& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

}  // namespace

VoiceRepositoryImpl::VoiceRepositoryImpl(std::unique_ptr<UniversalVoiceDataSource> dataSource,
                                         std::shared_ptr<MicrophonePermission> permission, StorageService& storage,
                                         LoggerService& logger)
    : m_dataSource(std::move(dataSource)), m_permission(std::move(permission)), m_storage(storage), m_logger(logger)
{
}

VoiceRepositoryImpl::~VoiceRepositoryImpl() = default;

// Logs the cause before converting it, so the log keeps the original message whatever Failure the
// handler chooses.
Failure VoiceRepositoryImpl::fail(const QString& logText, std::exception_ptr error)
{
    m_logger.error(logText, exceptionMessage(error));
    return ErrorHandler::handleException(error);
}

QCoro::Task<Result<VoiceSettingsEntity>> VoiceRepositoryImpl::getSettings()
{
    try {
        const std::optional<QString> stored = m_storage.getString(QLatin1String(kSettingsKey));
        // Text that does not parse, or that holds a value of the wrong type, throws in
        // fromJsonText and ends in the handler below. One bad value thus discards all stored
        // settings, not just its own field.
        co_return stored ? VoiceSettingsEntity::fromJsonText(*stored) : VoiceSettingsEntity{};
    } catch (const std::exception& error) {
        m_logger.error(QStringLiteral("Failed to get voice settings"), QString::fromUtf8(error.what()));
    }
    // Still a success, so speak() can go on with default settings when the storage cannot be read.
    co_return VoiceSettingsEntity{};
}

QCoro::Task<VoidResult> VoiceRepositoryImpl::saveSettings(VoiceSettingsEntity settings)
{
    try {
        const QString key = QLatin1String(kSettingsKey);
        const QString text = settings.toJsonText();
        co_await m_storage.setString(key, text);
        m_logger.info(QStringLiteral("Voice settings saved"));
        co_return Unit{};
    } catch (const std::exception& error) {
        m_logger.error(QStringLiteral("Failed to save voice settings"), QString::fromUtf8(error.what()));
    }
    // Does not go through fail(), so the caller gets this fixed text and the cause is found only
    // in the log.
    co_return CacheFailure(QStringLiteral("Failed to save settings"));
}

QCoro::Task<Result<bool>> VoiceRepositoryImpl::checkMicrophonePermission()
{
    // Keeps the exception alive beyond its handler, so that fail() can be called after the try
    // block. The methods below that end in fail() do the same.
    std::exception_ptr error;
    try {
        const bool granted = co_await m_permission->isGranted();
        // A refused permission is a success holding false; a failure means that the question
        // itself could not be answered.
        co_return granted;
    } catch (...) {
        error = std::current_exception();
    }
    co_return fail(QStringLiteral("Failed to check microphone permission"), error);
}

QCoro::Task<Result<bool>> VoiceRepositoryImpl::requestMicrophonePermission()
{
    std::exception_ptr error;
    try {
        const bool granted = co_await m_permission->request();
        co_return granted;
    } catch (...) {
        error = std::current_exception();
    }
    co_return fail(QStringLiteral("Failed to request microphone permission"), error);
}

QCoro::Task<VoidResult> VoiceRepositoryImpl::initializeSpeech()
{
    std::exception_ptr error;
    try {
        co_await m_dataSource->initializeSpeech();
        co_return Unit{};
    } catch (...) {
        error = std::current_exception();
    }
    co_return fail(QStringLiteral("Failed to initialize speech"), error);
}

QCoro::Task<VoidResult> VoiceRepositoryImpl::initializeTTS()
{
    std::exception_ptr error;
    try {
        // The data source handles a std::exception itself, so Unit here does not prove that speech
        // output is ready.
        co_await m_dataSource->initializeTTS();
        co_return Unit{};
    } catch (...) {
        error = std::current_exception();
    }
    co_return fail(QStringLiteral("Failed to initialize TTS"), error);
}

QCoro::Task<VoidResult> VoiceRepositoryImpl::startListening(QString localeId, std::function<void(const QString&)> onResult)
{
    std::exception_ptr error;
    try {
        co_await m_dataSource->startListening(std::move(localeId), std::move(onResult));
        co_return Unit{};
    } catch (...) {
        error = std::current_exception();
    }
    // The data source reports several conditions as AIException, so the exception type is not
    // enough and the message text decides as well.
    const QString message = exceptionMessage(error);
    bool missing = false;
    try {
        // Throwing the exception again is the way to test its type; the empty second handler takes
        // whatever is not a missing recognizer.
        std::rethrow_exception(error);
    } catch (const MissingSpeechRecognizer&) {
        missing = true;
    } catch (...) {
    }
    // For example, "Speech recognition not initialized" gets the platform text below, while
    // "Failed to start listening: device busy" goes on to fail(). The data source appends the
    // cause to its message, so a cause containing "not available" also matches.
    if (missing || message.contains(QLatin1String("Speech recognition not initialized"))
        || message.contains(QLatin1String("not available"))) {
        m_logger.error(QStringLiteral("Failed to start listening"), message);
        co_return ServerFailure(
            QStringLiteral("Speech recognition not available on this platform. Please use Gemini Live for voice features."));
    }
    co_return fail(QStringLiteral("Failed to start listening"), error);
}

QCoro::Task<VoidResult> VoiceRepositoryImpl::stopListening()
{
    std::exception_ptr error;
    try {
        co_await m_dataSource->stopListening();
        co_return Unit{};
    } catch (...) {
        error = std::current_exception();
    }
    co_return fail(QStringLiteral("Failed to stop listening"), error);
}

QCoro::Task<VoidResult> VoiceRepositoryImpl::speak(QString text)
{
    std::exception_ptr error;
    try {
        // The settings are read anew for each text, so a saved change applies from the next call
        // without any notification.
        const Result<VoiceSettingsEntity> stored = co_await getSettings();
        const VoiceSettingsEntity settings = stored.isSuccess() ? stored.value() : VoiceSettingsEntity{};
        const QString failure = co_await m_dataSource->speak(std::move(text), settings.ttsLanguage, settings.ttsRate,
                                                             settings.ttsPitch, settings.ttsVolume);
        // The speech process failing is a failure of the speech, not a success.
        if (!failure.isEmpty())
            co_return AIFailure(failure);
        co_return Unit{};
    } catch (...) {
        error = std::current_exception();
    }
    co_return fail(QStringLiteral("Failed to speak"), error);
}

QCoro::Task<VoidResult> VoiceRepositoryImpl::stopSpeaking()
{
    std::exception_ptr error;
    try {
        co_await m_dataSource->stopSpeaking();
        co_return Unit{};
    } catch (...) {
        error = std::current_exception();
    }
    co_return fail(QStringLiteral("Failed to stop speaking"), error);
}

bool VoiceRepositoryImpl::isSpeaking()
{
    try {
        return m_dataSource->isSpeaking();
    } catch (const std::exception& error) {
        m_logger.error(QStringLiteral("Failed to check speaking status"), QString::fromUtf8(error.what()));
    }
    // A state that cannot be read counts as not speaking.
    return false;
}

}  // namespace zarn

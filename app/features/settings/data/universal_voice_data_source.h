#pragma once

#include "platform/speech_recognizer.h"

#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>

namespace zarn {

class LoggerService;
class PlatformTTSService;

// The front of the speech recognizer and of the platform's speech output, with its own flags:
// listening, recognition ready, speech output ready. Throws AIException with the texts the voice
// state shows; the speech output never throws (its failures are logged).
class UniversalVoiceDataSource {
public:
    UniversalVoiceDataSource(std::shared_ptr<SpeechRecognizer> recognizer, PlatformTTSService& speech, LoggerService& logger);

    QCoro::Task<> initializeSpeech();
    QCoro::Task<> initializeTTS();
    QCoro::Task<> startListening(QString localeId, std::function<void(const QString&)> onResult);
    QCoro::Task<> stopListening();
    static constexpr const char* kOutputUnavailable = "Speech output is not available on this system";
    static constexpr const char* kOutputFailed = "The text could not be spoken";

    // Answers once the speech has ended: empty when the text was spoken, else why it was not
    // (kOutputUnavailable, kOutputFailed; a stopped speech also ends as kOutputFailed).
    QCoro::Task<QString> speak(QString text, QString language, double rate, double pitch, double volume);
    QCoro::Task<> stopSpeaking();
    bool isSpeaking();

    bool isListening() const { return m_listening; }
    bool isRecognitionReady() const { return m_recognitionReady; }
    bool isSpeechOutputReady() const { return m_speechOutputReady; }

private:
    std::shared_ptr<SpeechRecognizer> m_recognizer;
    PlatformTTSService& m_speech;
    LoggerService& m_logger;
    bool m_listening = false;
    bool m_recognitionReady = false;
    bool m_speechOutputReady = false;
};

}  // namespace zarn

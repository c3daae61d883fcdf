#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>
#include <stdexcept>

namespace zarn {

// What a platform without a speech recognizer answers to every call; callers recognise it by type.
class MissingSpeechRecognizer : public std::runtime_error {
public:
    MissingSpeechRecognizer()
        : std::runtime_error("MissingPluginException(No implementation found for the speech recognizer on this platform)")
    {
    }
};

// The platform's speech recognizer. Results and status changes arrive on the UI thread.
class SpeechRecognizer {
public:
    using ErrorListener = std::function<void(const QString& error)>;
    using StatusListener = std::function<void(const QString& status)>;
    // The words recognised so far.
    using ResultListener = std::function<void(const QString& words)>;

    virtual ~SpeechRecognizer() = default;
    // Answers whether recognition is available.
    virtual QCoro::Task<bool> initialize(ErrorListener onError, StatusListener onStatus) = 0;
    // Listens in `localeId` and ends by itself after 10 s, or 3 s without speech.
    virtual QCoro::Task<> listen(QString localeId, ResultListener onResult) = 0;
    virtual QCoro::Task<> stop() = 0;
};

// The desktop builds have no recognizer: every call throws MissingSpeechRecognizer.
class UnavailableSpeechRecognizer : public SpeechRecognizer {
public:
    QCoro::Task<bool> initialize(ErrorListener onError, StatusListener onStatus) override;
    QCoro::Task<> listen(QString localeId, ResultListener onResult) override;
    QCoro::Task<> stop() override;
};

// The microphone permission: only the status granted counts.
class MicrophonePermission {
public:
    virtual ~MicrophonePermission() = default;
    virtual QCoro::Task<bool> isGranted() = 0;
    virtual QCoro::Task<bool> request() = 0;
};

// Desktop systems ask nothing before a program opens the microphone: always granted.
class DesktopMicrophonePermission : public MicrophonePermission {
public:
    QCoro::Task<bool> isGranted() override { co_return true; }
    QCoro::Task<bool> request() override { co_return true; }
};

}  // namespace zarn

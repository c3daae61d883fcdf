#pragma once

#include "platform/process_runner.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <memory>

namespace zarn {

class LoggerService;

// The platforms a speech output may run on; only Windows (its speech synthesizer, through
// PowerShell) and Linux (espeak-ng) have one.
enum class TTSPlatform { unknown, windows, linuxDesktop, macos, android, ios, web };

// "TTSPlatform.windows", "TTSPlatform.linux", ...
QString ttsPlatformText(TTSPlatform platform);

// The platform's speech output. The text to speak reaches the speech program only on its standard
// input (UTF-8), never in its command, so quotes or script syntax in it are spoken, not run. One
// speech process at a time (the process slot); `stop` kills it. `speak` answers once the speech has
// ended: true when it was spoken, false otherwise (blank text, no speech output, a failing process).
class PlatformTTSService {
public:
    // `platform` is the platform to speak on (the host's in the application); `espeakProgram` is
    // where espeak-ng lies on Linux (empty: not installed).
    PlatformTTSService(TTSPlatform platform, ProcessRunnerFactory runners, LoggerService& logger,
                       QString espeakProgram = {});
    ~PlatformTTSService();

    // The process-wide service: the host platform, child processes through LinuxProcessRunner.

    // Sets the platform and whether its speech output is ready; answers that.
    QCoro::Task<bool> initialize();
    // Language, pitch (1.0 normal) and volume (0..1) apply to espeak-ng only; Windows applies the rate.
    QCoro::Task<bool> speak(QString text, QString language, double rate, double pitch = 1.0, double volume = 1.0);
    // Kills the running speech process, if any; answers whether there was one.
    bool stop();
    // False: the speech has always ended when `speak` answers.
    bool isSpeaking() const { return false; }

    TTSPlatform currentPlatform() const { return m_currentPlatform; }
    bool isReady() const { return m_ready; }

    // (rate - 0.5) * 20, rounded half away from zero, clamped to -10..10.
    static int windowsRate(double rate);
    // The PowerShell command: five lines, the text read from standard input as UTF-8.
    static QString windowsCommand(int rate);
    // espeak-ng's arguments (text on standard input); the language only when it is a plain code.
    static QStringList espeakArguments(const QString& language, double rate, double pitch, double volume);

private:
    QCoro::Task<bool> runSpeech(ProcessRequest request, QString name);
    QCoro::Task<bool> speakWithWindowsPowerShell(QString text, double rate);

    TTSPlatform m_hostPlatform;
    TTSPlatform m_currentPlatform = TTSPlatform::unknown;
    ProcessRunnerFactory m_runners;
    LoggerService& m_logger;
    QString m_espeakProgram;
    bool m_ready = false;
    // The process slot: the runner of the speech in progress, killed by `stop`.
    std::shared_ptr<ProcessRunner> m_slot;
    quint64 m_generation = 0;
};

}  // namespace zarn

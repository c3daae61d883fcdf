/*
 * Turns text into speech by running one child program per utterance and waiting for its exit.
 * initialize has to run first, because speak and stop act on the platform it records. speak picks
 * PowerShell or espeak-ng, puts the text in the request's standard input and hands it to
 * runSpeech, which owns the process slot. The slot and the generation counter are shared by
 * runSpeech and stop: each new speech or stop raises the counter, so a run that resumes late can
 * tell that the slot is no longer its own.
 */
#include "platform/platform_tts_service.h"

#include "core/logging/logger_service.h"
#include "platform/linux_process_runner.h"

#include <QRegularExpression>
#include <QStandardPaths>
#include <algorithm>
#include <cmath>
#include <utility>

namespace zarn {

QString ttsPlatformText(TTSPlatform platform)
{
    switch (platform) {
    case TTSPlatform::windows: return QStringLiteral("TTSPlatform.windows");
    case TTSPlatform::linuxDesktop: return QStringLiteral("TTSPlatform.linux");
    case TTSPlatform::macos: return QStringLiteral("TTSPlatform.macos");
    case TTSPlatform::android: return QStringLiteral("TTSPlatform.android");
    case TTSPlatform::ios: return QStringLiteral("TTSPlatform.ios");
    case TTSPlatform::web: return QStringLiteral("TTSPlatform.web");
    case TTSPlatform::unknown: break;
    }
    // Reached for unknown and for a value outside the enumeration.
    return QStringLiteral("TTSPlatform.unknown");
}

PlatformTTSService::PlatformTTSService(TTSPlatform platform, ProcessRunnerFactory runners, LoggerService& logger,
                                       QString espeakProgram)
    : m_hostPlatform(platform), m_runners(std::move(runners)), m_logger(logger), m_espeakProgram(std::move(espeakProgram))
{
}

PlatformTTSService::~PlatformTTSService() = default;

// Until this has run, the current platform is unknown, so speak refuses and stop answers false. On
// Linux a non-empty program path is enough to be ready; whether it starts shows only when
// speaking.
QCoro::Task<bool> PlatformTTSService::initialize()
{
    m_currentPlatform = m_hostPlatform;
    if (m_currentPlatform == TTSPlatform::windows) {
        m_logger.info(QStringLiteral("Windows TTS: Using native PowerShell"));
        m_ready = true;
    } else if (m_currentPlatform == TTSPlatform::linuxDesktop && !m_espeakProgram.isEmpty()) {
        m_logger.info(QStringLiteral("Linux TTS: Using espeak-ng"));
        m_ready = true;
    } else {
        m_ready = false;
    }
    co_return m_ready;
}

int PlatformTTSService::windowsRate(double rate)
{
    // 0.5 gives 0 and 0.75 gives 5; 1.2 gives 14, which is clamped to 10.
    return std::clamp(static_cast<int>(std::round((rate - 0.5) * 20)), -10, 10);
}

QString PlatformTTSService::windowsCommand(int rate)
{
    // The rate is the one value placed in the script. Speak blocks until the speech is over, so
    // the exit of the process marks its end. The reader names UTF-8 itself because the console's
    // input encoding may differ.
    return QStringLiteral("Add-Type -AssemblyName System.Speech;\n"
                          "$speak = New-Object System.Speech.Synthesis.SpeechSynthesizer;\n"
                          "$speak.Rate = %1;\n"
                          "[void]$speak.Speak((New-Object System.IO.StreamReader([Console]::OpenStandardInput(), "
                          "[System.Text.Encoding]::UTF8)).ReadToEnd());\n"
                          "$speak.Dispose();\n")
        .arg(rate);
}

QStringList PlatformTTSService::espeakArguments(const QString& language, double rate, double pitch, double volume)
{
    // espeak-ng: words per minute (175 normal, our 0.5), pitch 0..99 (50 normal), amplitude 0..200
    // (100 normal); UTF-8 text on standard input.
    const int words = std::clamp(static_cast<int>(std::lround(175 * rate / 0.5)), 80, 450);
    // Pitch 1.0 gives 50, while 2.0 gives 100 and is cut to 99. For the speed above, rate 1.0
    // gives 350 words and 0.2 gives 70, raised to 80.
    const int tone = std::clamp(static_cast<int>(std::lround(50 * pitch)), 0, 99);
    const int amplitude = std::clamp(static_cast<int>(std::lround(100 * volume)), 0, 200);
    // "-b 1" declares the input as UTF-8, which matches the bytes speak writes.
    QStringList arguments{QStringLiteral("--stdin"), QStringLiteral("-b"), QStringLiteral("1"),
                          QStringLiteral("-s"), QString::number(words), QStringLiteral("-p"), QString::number(tone),
                          QStringLiteral("-a"), QString::number(amplitude)};
    // A stored language is a setting: only a plain code ("en-US", "fr_FR") becomes a voice name.
    static const QRegularExpression plainCode(QStringLiteral("^[A-Za-z]{2,3}([-_][A-Za-z]{2,4})?$"));
    // "fr_FR" is passed as "fr-fr". Without a match there is no -v, and espeak-ng uses its default
    // voice.
    if (plainCode.match(language).hasMatch())
        arguments << QStringLiteral("-v") << QString(language).replace(QLatin1Char('_'), QLatin1Char('-')).toLower();
    return arguments;
}

QCoro::Task<bool> PlatformTTSService::speak(QString text, QString language, double rate, double pitch, double volume)
{
    // Blank text returns before runSpeech, so it does not interrupt a speech in progress. Other
    // text is spoken untrimmed.
    if (text.trimmed().isEmpty())
        co_return false;
    if (m_currentPlatform == TTSPlatform::windows && m_ready) {
        const bool spoken = co_await speakWithWindowsPowerShell(std::move(text), rate);
        co_return spoken;
    }
    if (m_currentPlatform == TTSPlatform::linuxDesktop && m_ready) {
        ProcessRequest request;
        request.program = m_espeakProgram;
        request.arguments = espeakArguments(language, rate, pitch, volume);
        request.standardInput = text.toUtf8();
        const bool spoken = co_await runSpeech(std::move(request), QStringLiteral("Linux TTS"));
        co_return spoken;
    }
    // Also the answer before initialize has run. The other message covers platforms without speech
    // output and a Linux host without espeak-ng.
    if (m_currentPlatform == TTSPlatform::unknown)
        m_logger.warning(QStringLiteral("Unknown platform, cannot speak"));
    else
        m_logger.warning(QStringLiteral("TTS not available for current platform"));
    co_return false;
}

QCoro::Task<bool> PlatformTTSService::speakWithWindowsPowerShell(QString text, double rate)
{
    // At most the first 50 characters reach the log; the dots follow even a shorter text.
    m_logger.debug(QStringLiteral("Windows TTS: Attempting to speak: \"") + text.left(50) + QStringLiteral("...\""));
    const int rateNumber = windowsRate(rate);
    m_logger.debug(QStringLiteral("Windows TTS: Using rate: ") + QString::number(rateNumber));
    ProcessRequest request;
    request.program = QStringLiteral("powershell");
    // -NoProfile keeps the user's profile script from running before the speech.
    request.arguments = QStringList{QStringLiteral("-NoProfile"), QStringLiteral("-ExecutionPolicy"), QStringLiteral("Bypass"),
                                    QStringLiteral("-Command"), windowsCommand(rateNumber)};
    request.standardInput = text.toUtf8();
    m_logger.debug(QStringLiteral("Windows TTS: Executing PowerShell command..."));
    const bool spoken = co_await runSpeech(std::move(request), QStringLiteral("Windows TTS"));
    co_return spoken;
}

QCoro::Task<bool> PlatformTTSService::runSpeech(ProcessRequest request, QString name)
{
    // One speech at a time: a new one ends the one in the slot. The copy keeps the runner alive
    // while its kill resumes (and ends) the run that used it.
    if (const std::shared_ptr<ProcessRunner> previous = std::exchange(m_slot, nullptr))
        previous->killAll();
    // Taken after the old speech is killed and kept in this coroutine's frame, to be compared once
    // the wait is over.
    const quint64 generation = ++m_generation;
    // The run keeps its runner alive even once a stop or a newer speech has emptied the slot.
    const std::shared_ptr<ProcessRunner> runner(m_runners());
    // Filled before the run begins, so that a stop during the speech finds its runner.
    m_slot = runner;
    try {
        const ProcessResult result = co_await runner->run(std::move(request));
        // If this speech was number 1 and a newer one made the counter 2, the slot now holds the
        // newer runner; clearing it would put that speech out of reach of stop.
        if (generation == m_generation)
            m_slot.reset();
        const QString output = QString::fromUtf8(result.standardOutput);
        const QString errors = QString::fromUtf8(result.standardError);
        m_logger.debug(name + QStringLiteral(": Exit code: ") + QString::number(result.exitCode));
        if (!output.isEmpty())
            m_logger.debug(name + QStringLiteral(": stdout: ") + output);
        if (!errors.isEmpty())
            m_logger.debug(name + QStringLiteral(": stderr: ") + errors);
        if (result.exitCode != 0) {
            m_logger.error(name + QStringLiteral(" Error: Exit code ") + QString::number(result.exitCode)
                           + QStringLiteral(", stderr: ") + errors);
            co_return false;
        }
        m_logger.info(name + QStringLiteral(": Successfully spoke text"));
        // A failed start or a kill arrives here as ProcessFailure, so a stopped speech is logged
        // as an error and answers false.
        co_return true;
    } catch (const std::exception& error) {
        if (generation == m_generation)
            m_slot.reset();
        m_logger.error(name + QStringLiteral(" Exception: ") + QString::fromUtf8(error.what()));
    }
    co_return false;
}

bool PlatformTTSService::stop()
{
    if (!m_slot || (m_currentPlatform != TTSPlatform::windows && m_currentPlatform != TTSPlatform::linuxDesktop))
        return false;
    m_logger.info(m_currentPlatform == TTSPlatform::windows
                      ? QStringLiteral("Windows TTS: Stopping speech by killing process")
                      : QStringLiteral("Linux TTS: Stopping speech by killing process"));
    ++m_generation;
    // The slot is emptied before the kill, because the kill may resume the waiting run, whose
    // caller may start a new speech. The local copy keeps the runner alive until killAll returns.
    const std::shared_ptr<ProcessRunner> slot = std::exchange(m_slot, nullptr);
    slot->killAll();
    return true;
}

}  // namespace zarn

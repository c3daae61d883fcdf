/*
 * Holds the voice page's state and changes it through coroutines that call the repository and then
 * publish the outcome. A state change goes through update(), which edits a copy, and setState(),
 * which swaps it in and signals the differences. The constructor starts initialize(), and a later
 * permission grant runs it again. Two members order overlapping work: m_speech numbers the
 * speeches so that a late continuation can tell it is outdated, and m_writing lets a single
 * drainWrites() loop empty the m_writes queue. Coroutines can outlast the object, so they look at
 * a QPointer after a wait before touching members again.
 */
#include "voice_notifier.h"

#include "core/logging/logger_service.h"
#include "core/services/service_locator.h"
#include "core/services/storage_service.h"
#include "core/state/property_changes.h"
#include "core/utils/fire_and_forget.h"
#include "features/settings/data/universal_voice_data_source.h"
#include "features/settings/data/voice_repository_impl.h"
#include "platform/platform_tts_service.h"
#include "platform/speech_recognizer.h"

#include <QCoroTimer>
#include <QPointer>
#include <chrono>
#include <cmath>

namespace zarn {

VoiceNotifier::VoiceNotifier(std::shared_ptr<VoiceRepository> repository, LoggerService& logger, QObject* parent)
    : QObject(parent), m_repository(std::move(repository)), m_logger(logger)
{
    // The coroutine's body begins to run inside this constructor, up to its first real wait, so
    // the repository and logger must already be set.
    fireAndForget(initialize());
}

VoiceNotifier::~VoiceNotifier() = default;

void VoiceNotifier::setState(VoiceState next)
{
    // Must be built before m_state is replaced: it stands for the old property values that
    // emitChanged() compares with the new ones.
    const PropertyChanges changes(*this);
    m_state = std::move(next);
    changes.emitChanged(*this);
}

void VoiceNotifier::update(const std::function<void(VoiceState&)>& change)
{
    // The change works on a copy, so listeners see one finished transition even when it sets
    // several fields, such as error and isSpeaking together.
    VoiceState next = m_state;
    next.currentText.reset();
    next.error.reset();
    change(next);
    setState(std::move(next));
}

QCoro::Task<> VoiceNotifier::initialize()
{
    // QPointer turns null when the notifier is destroyed, while this coroutine's frame may still
    // be waiting. Reading a member after co_await without the check would touch a destroyed
    // object.
    QPointer<VoiceNotifier> self(this);
    const Result<bool> permission = co_await m_repository->checkMicrophonePermission();
    if (!self)
        co_return;
    // A failed check counts as a refusal. isSuccess() comes first so that value() is read only
    // from a successful result.
    const bool granted = permission.isSuccess() && permission.value();
    // Without permission the run ends here: speech, TTS and stored settings wait for the run that
    // requestPermission() starts after a grant, and isInitialized stays as it was.
    if (!granted) {
        update([](VoiceState& s) { s.hasPermission = false; });
        m_logger.warning(QStringLiteral("Microphone permission not granted"));
        co_return;
    }
    update([](VoiceState& s) { s.hasPermission = true; });

    const VoidResult speech = co_await m_repository->initializeSpeech();
    if (!self)
        co_return;
    // A speech failure does not end the run; the output and the stored settings are still tried.
    if (speech.isFailure()) {
        m_logger.error(QStringLiteral("Failed to initialize speech"), speech.failure().message());
        const QString message = speech.failure().message();
        update([&](VoiceState& s) { s.error = message; });
    } else {
        m_logger.info(QStringLiteral("Speech initialized"));
    }

    const VoidResult output = co_await m_repository->initializeTTS();
    if (!self)
        co_return;
    if (output.isFailure()) {
        m_logger.error(QStringLiteral("Failed to initialize TTS"), output.failure().message());
        const QString message = output.failure().message();
        update([&](VoiceState& s) { s.error = message; });
    } else {
        m_logger.info(QStringLiteral("TTS initialized"));
    }

    const Result<VoiceSettingsEntity> settings = co_await m_repository->getSettings();
    if (!self)
        co_return;
    // If loading fails, the settings already in the state remain in use, and the notifier still
    // counts as initialised below.
    if (settings.isSuccess()) {
        const VoiceSettingsEntity value = settings.value();
        update([&](VoiceState& s) { s.settings = value; });
    } else {
        m_logger.error(QStringLiteral("Failed to load settings"), settings.failure().message());
    }
    update([](VoiceState& s) { s.isInitialized = true; });
}

QCoro::Task<> VoiceNotifier::requestPermission()
{
    QPointer<VoiceNotifier> self(this);
    const Result<bool> granted = co_await m_repository->requestMicrophonePermission();
    if (!self)
        co_return;
    // A request that failed sets an error; one that succeeded with the answer false only clears
    // hasPermission.
    if (granted.isFailure()) {
        update([](VoiceState& s) {
            s.error = QStringLiteral("Permission denied");
            s.hasPermission = false;
        });
        co_return;
    }
    const bool value = granted.value();
    update([value](VoiceState& s) { s.hasPermission = value; });
    if (value)
        fireAndForget(initialize());
}

QCoro::Task<> VoiceNotifier::startListening()
{
    // This call only asks for permission. Even when it is granted, listening does not begin until
    // startListening() is called again.
    if (!m_state.hasPermission) {
        co_await requestPermission();
        co_return;
    }
    if (m_state.isListening) {
        m_logger.warning(QStringLiteral("Already listening"));
        co_return;
    }
    QPointer<VoiceNotifier> self(this);
    // The repository receives this callback and may call it after the notifier is gone, hence the
    // QPointer instead of a bare this. Each call replaces currentText with the new words; nothing
    // is appended.
    std::function<void(const QString&)> onResult = [self](const QString& words) {
        if (!self)
            return;
        self->update([&](VoiceState& s) { s.currentText = words; });
        self->m_logger.info(QStringLiteral("Recognized: ") + words);
    };
    // Read once per start, so a language changed while listening is picked up by the next
    // startListening().
    const QString locale = m_state.settings.sttLanguage;
    const VoidResult started = co_await m_repository->startListening(locale, std::move(onResult));
    if (!self)
        co_return;
    if (started.isFailure()) {
        const QString message = started.failure().message();
        update([&](VoiceState& s) { s.error = message; });
        m_logger.error(QStringLiteral("Failed to start listening"), message);
        co_return;
    }
    update([](VoiceState& s) {
        s.isListening = true;
        s.error.reset();
    });
}

QCoro::Task<> VoiceNotifier::stopListening()
{
    if (!m_state.isListening)
        co_return;
    QPointer<VoiceNotifier> self(this);
    const VoidResult stopped = co_await m_repository->stopListening();
    if (!self)
        co_return;
    // isListening stays true after a failed stop, so another stopListening() passes the guard
    // above and tries again.
    if (stopped.isFailure()) {
        m_logger.error(QStringLiteral("Failed to stop listening"), stopped.failure().message());
        const QString message = stopped.failure().message();
        update([&](VoiceState& s) { s.error = message; });
        co_return;
    }
    update([](VoiceState& s) { s.isListening = false; });
}

void VoiceNotifier::clearCurrentText()
{
    // An empty change is enough, because update() already drops currentText. It drops a shown
    // error as well.
    update([](VoiceState&) {});
}

QCoro::Task<> VoiceNotifier::speak(QString text)
{
    if (m_state.isSpeaking)
        co_await stopSpeaking();
    // Taken after the stop, so it is the newest number. If speech 4 was running, stopSpeaking()
    // moves the counter to 5 and this speech becomes 6; the old coroutine resumes holding 4, sees
    // the mismatch and leaves the state alone.
    const quint64 speech = ++m_speech;
    update([](VoiceState& s) { s.isSpeaking = true; });
    QPointer<VoiceNotifier> self(this);
    const VoidResult spoken = co_await m_repository->speak(std::move(text));
    if (!self)
        co_return;
    // A speech that was stopped (or replaced) meanwhile ends without an error of its own.
    if (speech != m_speech)
        co_return;
    // Reached only by the speech still in force, so a stopped or replaced one emits no speechEnded
    // and cannot clear the isSpeaking of its successor.
    if (spoken.isFailure()) {
        const QString message = spoken.failure().message();
        m_logger.error(QStringLiteral("Failed to speak"), message);
        update([&](VoiceState& s) {
            s.error = message;
            s.isSpeaking = false;
        });
        Q_EMIT speechEnded(message);
        co_return;
    }
    Q_EMIT speechEnded(QString());
    // isSpeaking stays true until the polling finds the output quiet. If a speechEnded listener
    // has already started another speech, the number passed here is outdated and the polling ends
    // at its first check.
    fireAndForget(checkSpeakingStatus(speech));
}

QCoro::Task<> VoiceNotifier::checkSpeakingStatus(quint64 speech)
{
    QPointer<VoiceNotifier> self(this);
    while (true) {
        // The end of speech is found by polling, so it shows up to about half a second late:
        // output that falls quiet after 600 ms is noticed at the second check, near 1000 ms.
        co_await QCoro::sleepFor(std::chrono::milliseconds(500));
        if (!self || speech != m_speech)
            co_return;
        if (!m_repository->isSpeaking()) {
            if (m_state.isSpeaking)
                update([](VoiceState& s) { s.isSpeaking = false; });
            co_return;
        }
    }
}

QCoro::Task<> VoiceNotifier::stopSpeaking()
{
    if (!m_state.isSpeaking)
        co_return;
    // Moved on before the wait, so that a speak() or a polling loop resuming during the stop
    // already finds itself outdated.
    ++m_speech;
    QPointer<VoiceNotifier> self(this);
    const VoidResult stopped = co_await m_repository->stopSpeaking();
    if (!self)
        co_return;
    if (stopped.isFailure()) {
        m_logger.error(QStringLiteral("Failed to stop speaking"), stopped.failure().message());
        co_return;
    }
    update([](VoiceState& s) { s.isSpeaking = false; });
}

QCoro::Task<> VoiceNotifier::updateSettings(VoiceSettingsEntity settings)
{
    // Replaces the whole settings when its turn comes, so it overrides the changes queued before
    // it, while those queued after it build on it.
    co_await updateSettingsWith([settings](VoiceSettingsEntity& current) { current = settings; });
}

QCoro::Task<> VoiceNotifier::updateSettingsWith(std::function<void(VoiceSettingsEntity&)> change)
{
    m_writes.push_back(std::move(change));
    // The first caller becomes the writer and its task also covers changes that arrive while it
    // works. Later callers only queue their change and wait for that writer.
    if (!m_writing)
        co_await drainWrites();
    else
        co_await settled();
}

QCoro::Task<> VoiceNotifier::drainWrites()
{
    // Set before the first wait, so that a change queued during a save does not start a second
    // loop.
    m_writing = true;
    QPointer<VoiceNotifier> self(this);
    while (!m_writes.empty()) {
        // Taken out of the queue before the wait, since new changes may be appended while the save
        // is pending.
        const auto change = std::move(m_writes.front());
        m_writes.pop_front();
        // Starts from the settings as last saved. If a rate of 0.5 is being saved when a pitch of
        // 1.2 is queued, the pitch change is applied to settings that already hold 0.5.
        VoiceSettingsEntity next = m_state.settings;
        change(next);
        const VoidResult saved = co_await m_repository->saveSettings(next);
        if (!self)
            co_return;
        // The state takes over the new settings only after a successful save. A failed change is
        // dropped, and the next one starts from the previous settings.
        if (saved.isFailure()) {
            m_logger.error(QStringLiteral("Failed to save settings"), saved.failure().message());
            const QString message = saved.failure().message();
            update([&](VoiceState& s) { s.error = message; });
            continue;
        }
        update([&](VoiceState& s) { s.settings = next; });
        m_logger.info(QStringLiteral("Voice settings updated"));
    }
    // There is no wait between finding the queue empty and clearing the flag, so no change can
    // slip in unnoticed.
    m_writing = false;
}

QCoro::Task<> VoiceNotifier::settled()
{
    QPointer<VoiceNotifier> self(this);
    // The pointer is tested first because m_writing belongs to an object that may have vanished
    // during the sleep.
    while (self && m_writing)
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
}

void VoiceNotifier::startListeningNow() { fireAndForget(startListening()); }
void VoiceNotifier::stopListeningNow() { fireAndForget(stopListening()); }
void VoiceNotifier::speakTestSentence() { fireAndForget(speak(QString::fromUtf8(kTestSentence))); }

void VoiceNotifier::changeSetting(const QString& field, const QVariant& value)
{
    // The value is converted now and only the result is queued. A QVariant that cannot become a
    // number gives 0, which is then written like any other value.
    std::function<void(VoiceSettingsEntity&)> change;
    if (field == QLatin1String("sttLanguage"))
        change = [text = value.toString()](VoiceSettingsEntity& s) { s.sttLanguage = text; };
    else if (field == QLatin1String("ttsLanguage"))
        change = [text = value.toString()](VoiceSettingsEntity& s) { s.ttsLanguage = text; };
    else if (field == QLatin1String("ttsRate"))
        change = [number = value.toDouble()](VoiceSettingsEntity& s) { s.ttsRate = number; };
    else if (field == QLatin1String("ttsPitch"))
        change = [number = value.toDouble()](VoiceSettingsEntity& s) { s.ttsPitch = number; };
    else if (field == QLatin1String("ttsVolume"))
        change = [number = value.toDouble()](VoiceSettingsEntity& s) { s.ttsVolume = number; };
    else if (field == QLatin1String("autoSpeak"))
        change = [flag = value.toBool()](VoiceSettingsEntity& s) { s.autoSpeak = flag; };
    else if (field == QLatin1String("autoListen"))
        change = [flag = value.toBool()](VoiceSettingsEntity& s) { s.autoListen = flag; };
    else {
        m_logger.warning(QStringLiteral("Unknown voice setting: ") + field);
        return;
    }
    fireAndForget(updateSettingsWith(std::move(change)));
}

void VoiceNotifier::resetSettings() { fireAndForget(updateSettings(VoiceSettingsEntity{})); }

QString VoiceNotifier::languageDisplayName(const QString& stored)
{
    const std::optional<VoiceLanguage> found = VoiceLanguage::matching(stored);
    return found ? found->nativeName : QStringLiteral("Unknown");
}

bool VoiceNotifier::isSameLanguage(const QString& code, const QString& stored)
{
    // replace() edits in place, so both sides are copied first. "en-US" and "en_US" both become
    // "en_US" and are equal; "en" and "en_US" are not, and letter case counts.
    return QString(code).replace(QLatin1Char('-'), QLatin1Char('_')) == QString(stored).replace(QLatin1Char('-'), QLatin1Char('_'));
}

bool VoiceNotifier::matchesLanguage(const QString& code, const QString& stored) { return VoiceLanguage::matches(code, stored); }

// lround() rounds to nearest, where a plain cast would cut off: 0.456 gives 45.6 and so "46%".
QString VoiceNotifier::percentLabel(double value) { return QString::number(std::lround(value * 100)) + QLatin1Char('%'); }

QString VoiceNotifier::pitchLabel(double value) { return QString::number(value, 'f', 1) + QLatin1Char('x'); }

VoiceNotifier& voiceProvider()
{
    // Built once, on the first call, and never deleted, so the returned reference stays valid
    // until the process ends. The three services must be registered with the locator before that
    // call.
    static auto* entry = [] {
        auto dataSource = std::make_unique<UniversalVoiceDataSource>(std::make_shared<UnavailableSpeechRecognizer>(),
                                                                     serviceLocator().get<PlatformTTSService>(), serviceLocator().get<LoggerService>());
        auto repository = std::make_shared<VoiceRepositoryImpl>(std::move(dataSource),
                                                                 std::make_shared<DesktopMicrophonePermission>(),
                                                                 serviceLocator().get<StorageService>(), serviceLocator().get<LoggerService>());
        return new VoiceNotifier(std::move(repository), serviceLocator().get<LoggerService>());
    }();
    return *entry;
}

}  // namespace zarn

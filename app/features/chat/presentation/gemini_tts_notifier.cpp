/*
 * Turns a message, or a summary of it, into speech and publishes each phase as state. A read-out
 * stops what is playing, enters loading, awaits the data source for PCM, wraps that as WAV and
 * hands it to the player, whose signals then drive progress, completion and playback errors. The
 * shared request number ties these steps together: each read-out takes its own, and a result or
 * failure counts only while that number is still the current one. Smart Read adds two steps before
 * the speech: loading the summary settings and fetching the summary from the cache or the data
 * source.
 */
#include "gemini_tts_notifier.h"

#include "core/errors/exceptions.h"
#include "core/logging/logger_service.h"
#include "core/services/service_locator.h"
#include "core/services/storage_service.h"
#include "core/utils/fire_and_forget.h"
#include "features/chat/data/datasources/gemini_tts_data_source.h"
#include "features/chat/data/datasources/summary_data_source.h"
#include "platform/audio_player.h"
#include "summary_settings_notifier.h"

#include <QElapsedTimer>
#include <QHash>
#include <QtEndian>

namespace zarn {

namespace {

// These values only describe the samples in the WAV header; nothing is resampled, so they must
// match the PCM the data source delivers or the speech plays at the wrong speed or as noise.
constexpr quint32 kSampleRate = 24000;
constexpr quint16 kChannels = 1;
constexpr quint16 kBitsPerSample = 16;

// Callers name T explicitly because it fixes the field width: arithmetic on quint16 values yields
// int, which would otherwise write four bytes where the header needs two.
template <typename T>
void appendLittleEndian(QByteArray& out, T value)
{
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    out.append(bytes, sizeof(T));
}

// The text a failure shows in the state.
QString failureText(std::exception_ptr error)
{
    // Rethrowing is the way to sort a stored exception by type. The pointer must not be null; the
    // callers pass std::current_exception() from inside a catch block.
    try {
        std::rethrow_exception(error);
    } catch (const TtsException& e) {
        return e.toString();
    } catch (const SummaryException& e) {
        return e.toString();
    } catch (const HttpClientException& e) {
        // A converted error, when there is one, is preferred over the client's own message.
        return e.converted() ? exceptionText(e.converted()) : e.message();
    } catch (...) {
        return exceptionText(std::current_exception());
    }
}

}  // namespace

QString ttsStateName(TtsState state)
{
    switch (state) {
    case TtsState::idle: return QStringLiteral("idle");
    case TtsState::loading: return QStringLiteral("loading");
    case TtsState::playing: return QStringLiteral("playing");
    case TtsState::paused: return QStringLiteral("paused");
    case TtsState::error: return QStringLiteral("error");
    }
    // Reached only by a value outside the enumerators; the name is then a null string.
    return {};
}

ReadOutHolder::TtsState readOutState(TtsState state)
{
    switch (state) {
    case TtsState::idle: return ReadOutHolder::Idle;
    case TtsState::loading: return ReadOutHolder::Loading;
    case TtsState::playing: return ReadOutHolder::Playing;
    case TtsState::paused: return ReadOutHolder::Paused;
    case TtsState::error: return ReadOutHolder::Error;
    }
    return ReadOutHolder::Idle;
}

QString ttsStateText(TtsState state) { return QStringLiteral("TtsState.") + ttsStateName(state); }

// An unset field keeps its old value. The message id and the error are optionals inside optionals,
// so the outer one says whether to change and the inner one what to: leaving out error keeps the
// text, giving an empty std::optional<QString> clears it.
GeminiTtsState GeminiTtsState::copyWith(const Changes& changes) const
{
    GeminiTtsState next = *this;
    if (changes.state)
        next.state = *changes.state;
    if (changes.currentMessageId)
        next.currentMessageId = *changes.currentMessageId;
    if (changes.error)
        next.error = *changes.error;
    if (changes.progress)
        next.progress = *changes.progress;
    if (changes.talkModeEnabled)
        next.talkModeEnabled = *changes.talkModeEnabled;
    return next;
}

GeminiTtsNotifier::GeminiTtsNotifier(std::unique_ptr<GeminiTtsDataSource> dataSource, std::unique_ptr<AudioPlayer> player,
                                     SettingsReader readSettings, LoggerService& logger, QObject* parent)
    : StateNotifier(GeminiTtsState{}, parent), m_dataSource(std::move(dataSource)), m_player(std::move(player)),
      m_readSettings(std::move(readSettings)), m_logger(logger)
{
    m_logger.debug(QStringLiteral("TTS: Initializing audio player (Windows: true)"));
    connect(m_player.get(), &AudioPlayer::playerStateChanged, this, [this](AudioPlayer::PlayerState playerState) {
        // Only the natural end is handled here; the playing and idle phases around it are set by
        // the read-out methods and stop().
        if (playerState != AudioPlayer::PlayerState::completed)
            return;
        m_logger.info(QStringLiteral("TTS: Playback completed"));
        // The message id stays set after completion, but isActiveFor() turns false because the
        // state is idle.
        update({.state = TtsState::idle, .progress = 1.0});
    });
    connect(m_player.get(), &AudioPlayer::positionChanged, this, [this](qint64 positionMs) {
        const std::optional<qint64> duration = m_player->durationMs();
        // The duration may be unknown or zero, and dividing by it would give no usable fraction.
        // At 1500 ms of 6000 ms the progress is 0.25.
        if (duration && *duration >= 1)
            update({.progress = double(positionMs) / double(*duration)});
    });
    connect(m_player.get(), &AudioPlayer::playbackFailed, this, [this](const QString& message) {
        m_logger.error(QStringLiteral("TTS: ❌ Failed to play audio"), message);
        update({.state = TtsState::error, .error = std::optional<QString>(message)});
    });
    m_logger.debug(QStringLiteral("TTS: Audio player ready"));
}

GeminiTtsNotifier::~GeminiTtsNotifier() = default;

// Writes the header fields in their fixed order, then the samples unchanged. One second of speech
// is 24000 samples of 2 bytes, so 48000 bytes of PCM become a 48044-byte result.
QByteArray GeminiTtsNotifier::convertPcmToWav(const QByteArray& pcm, LoggerService* logger)
{
    if (logger) {
        logger->debug(QStringLiteral("TTS PROVIDER: Converting PCM to WAV (%1 bytes)").arg(pcm.size()));
        logger->debug(QStringLiteral("TTS PROVIDER: WAV parameters - sampleRate: 24000, channels: 1, bitsPerSample: 16"));
    }
    const quint32 length = quint32(pcm.size());
    QByteArray wav;
    wav.reserve(44 + pcm.size());
    wav.append("RIFF", 4);
    // The RIFF size leaves out its own 8 leading bytes, so it is the 44-byte header less 8, plus
    // the samples: 48036 for 48000 bytes of PCM.
    appendLittleEndian<quint32>(wav, length + 36);
    wav.append("WAVE", 4);
    wav.append("fmt ", 4);
    appendLittleEndian<quint32>(wav, 16);
    // Format tag 1 marks uncompressed PCM, which goes with the 16-byte fmt block announced just
    // before.
    appendLittleEndian<quint16>(wav, 1);
    appendLittleEndian<quint16>(wav, kChannels);
    appendLittleEndian<quint32>(wav, kSampleRate);
    // Bytes per second: 24000 * 1 * 16 / 8 = 48000. The next field is the bytes per sample frame,
    // 1 * 16 / 8 = 2.
    appendLittleEndian<quint32>(wav, kSampleRate * kChannels * kBitsPerSample / 8);
    appendLittleEndian<quint16>(wav, kChannels * kBitsPerSample / 8);
    appendLittleEndian<quint16>(wav, kBitsPerSample);
    wav.append("data", 4);
    appendLittleEndian<quint32>(wav, length);
    wav.append(pcm);
    if (logger)
        logger->debug(QStringLiteral("TTS PROVIDER: WAV file created (%1 bytes)").arg(wav.size()));
    return wav;
}

// Every setting in the key separates summaries, so changing the dialect, style, length or prompt
// leads to a new summary instead of an old one. The message text is not part of it: a message id
// has to stand for one text.
QString GeminiTtsNotifier::summaryCacheKey(const QString& messageId, const SummarySettingsEntity& settings)
{
    const size_t promptHash = settings.customSummaryPrompt ? qHash(*settings.customSummaryPrompt, size_t(0)) : 0;
    return QStringList{messageId, settings.selectedDialectId, SummaryStyleInfo::name(settings.style),
                       SummaryLengthInfo::name(settings.length), QString::number(promptHash)}
        .join(QLatin1Char('|'));
}

// Tries the live settings holder first, then the reader, then the defaults. The holder is kept in
// a QPointer, so one that has been destroyed counts as absent.
QCoro::Task<SummarySettingsEntity> GeminiTtsNotifier::currentSettings()
{
    if (m_settingsSource && m_settingsSource->state().hasValue())
        co_return *m_settingsSource->state().value();
    if (m_readSettings)
        co_return co_await m_readSettings();
    co_return SummarySettingsEntity{};
}

// Clears the error of an earlier read-out as well, since stop() leaves that text in place.
void GeminiTtsNotifier::startLoading(const QString& messageId)
{
    update({.state = TtsState::loading,
            .currentMessageId = std::optional<QString>(messageId),
            .error = std::optional<QString>(),
            .progress = 0.0});
}

// Must run inside the caller's try block, so that a playback that cannot start ends in fail() and
// the playing state is never set.
void GeminiTtsNotifier::play(const QByteArray& pcm)
{
    const QByteArray wav = convertPcmToWav(pcm, &m_logger);
    m_logger.debug(QStringLiteral("TTS: WAV audio ready (%1 bytes)").arg(wav.size()));
    m_player->playBytes(wav);
}

void GeminiTtsNotifier::fail(const QString& logText, std::exception_ptr error)
{
    // Masking comes before both uses, so the log and the state shown to the user carry the same
    // masked text.
    const QString text = m_logger.maskSecrets(failureText(error));
    m_logger.error(logText, text);
    update({.state = TtsState::error, .error = std::optional<QString>(text)});
}

// The parameters are taken by value because the coroutine outlives the call that starts it;
// references could dangle after the first wait.
QCoro::Task<> GeminiTtsNotifier::speak(QString text, QString messageId)
{
    QPointer<GeminiTtsNotifier> self(this);
    m_logger.info(QStringLiteral("TTS: Starting playback for message: ") + messageId);
    stop();
    startLoading(messageId);
    // stop() has already moved the number on, which drops older read-outs; this step gives the new
    // one its own. From 4, stop() makes it 5 and this read-out holds 6; a later stop makes it 7,
    // and the result for 6 is discarded.
    const quint64 request = ++m_request;
    QElapsedTimer total;
    total.start();
    try {
        QElapsedTimer generation;
        generation.start();
        std::optional<QString> noContext;
        const QByteArray pcm = co_await m_dataSource->generateSpeech(text, noContext);
        // The holder may have been destroyed during the wait, so self is tested before the member
        // m_request is touched.
        if (!self || request != m_request)
            co_return;
        const qint64 generationMs = generation.elapsed();
        m_logger.debug(QStringLiteral("TTS: Audio generation took %1ms").arg(generationMs));
        play(pcm);
        m_logger.info(QStringLiteral("TTS: ✅ Streaming audio from memory (Windows)"));
        update({.state = TtsState::playing});
        m_logger.info(QStringLiteral("TTS: ✅ Total time: %1ms (API: %2ms)").arg(total.elapsed()).arg(generationMs));
    } catch (...) {
        // A failure of a replaced read-out is swallowed, as reporting it would overwrite the state
        // of the newer one.
        if (self && request == m_request)
            fail(QStringLiteral("TTS: ❌ Failed to play audio"), std::current_exception());
    }
}

void GeminiTtsNotifier::cacheSummary(const QString& key, const QString& summary)
{
    if (m_summaryCache.insert(key, summary))
        m_logger.debug(QStringLiteral("TTS: Evicted oldest summary from cache"));
    m_logger.debug(QStringLiteral("TTS: Summary cached (%1, size: %2/%3)").arg(key).arg(m_summaryCache.size()).arg(kSummaryCacheSize));
}

QCoro::Task<> GeminiTtsNotifier::smartRead(QString text, QString messageId)
{
    QPointer<GeminiTtsNotifier> self(this);
    m_logger.info(QStringLiteral("TTS: Starting Smart Read for message: ") + messageId);
    SummarySettingsEntity settings;
    try {
        settings = co_await currentSettings();
    } catch (...) {
        // The reader never fails in the app; a test reader that does gets the defaults.
        settings = SummarySettingsEntity{};
    }
    if (!self)
        co_return;
    // Leaves before stop(), so with the integration switched off, a read-out already playing goes
    // on undisturbed.
    if (!settings.smartReadIntegration) {
        m_logger.info(QStringLiteral("TTS: Smart Read integration disabled in settings. Skipping Smart Read."));
        co_return;
    }
    const SummaryDialect dialect = settings.selectedDialect();
    m_logger.info(QStringLiteral("TTS: Smart Read using dialect ") + dialect.name());
    stop();
    startLoading(messageId);
    const quint64 request = ++m_request;
    QElapsedTimer total;
    total.start();
    try {
        const QString key = summaryCacheKey(messageId, settings);
        QString spoken;
        // A hit skips the summary request only; the speech is still generated anew each time.
        if (const auto cached = m_summaryCache.get(key)) {
            spoken = *cached;
            m_logger.info(QStringLiteral("TTS: ✅ Using cached summary (saved ~1-2s)"));
        } else {
            const QString summary = co_await m_dataSource->generateSmartReadText(text, settings);
            // Checked before caching, so a summary that arrives after a stop is neither stored nor
            // spoken.
            if (!self || request != m_request)
                co_return;
            if (!summary.trimmed().isEmpty()) {
                cacheSummary(key, summary);
                m_logger.info(QStringLiteral("TTS: Smart summary generated and cached: \"%1\"").arg(summary));
                spoken = summary;
            } else {
                m_logger.warning(QStringLiteral("TTS: Smart Read generation returned empty (likely MAX_TOKENS) - falling back to original text"));
                // The fallback text is not cached, so the next Smart Read of this message asks for
                // a summary again.
                spoken = text;
            }
        }
        std::optional<QString> context = dialect.name();
        QElapsedTimer generation;
        generation.start();
        const QByteArray pcm = co_await m_dataSource->generateSpeech(spoken, context);
        // The second wait needs its own check, because a stop may have come while the speech was
        // being generated.
        if (!self || request != m_request)
            co_return;
        m_logger.debug(QStringLiteral("TTS: Audio generation took %1ms").arg(generation.elapsed()));
        play(pcm);
        m_logger.info(QStringLiteral("TTS: ✅ Smart Read playing (Windows)"));
        update({.state = TtsState::playing});
        m_logger.info(QStringLiteral("TTS: ✅ Smart Read total time: %1ms").arg(total.elapsed()));
    } catch (...) {
        if (self && request == m_request)
            fail(QStringLiteral("TTS: ❌ Smart Read failed"), std::current_exception());
    }
}

// The switch is read once at the call; turning talk mode off later does not end a read-out that
// has begun.
QCoro::Task<> GeminiTtsNotifier::autoSmartRead(QString text, QString messageId)
{
    const bool talkMode = state().talkModeEnabled;
    m_logger.info(QStringLiteral("TTS: 🎙️ autoSmartRead called - Talk Mode: %1, Message ID: %2")
                      .arg(talkMode ? QStringLiteral("true") : QStringLiteral("false"), messageId));
    if (!talkMode) {
        m_logger.info(QStringLiteral("TTS: ⏭️ Talk Mode is DISABLED, skipping auto Smart Read"));
        co_return;
    }
    m_logger.info(QStringLiteral("TTS: ✅ Talk Mode is ENABLED, starting auto Smart Read..."));
    co_await smartRead(std::move(text), std::move(messageId));
}

void GeminiTtsNotifier::stop()
{
    m_logger.info(QStringLiteral("TTS PROVIDER: Stopping playback..."));
    // Speech still being produced is dropped when it arrives.
    ++m_request;
    try {
        m_player->stop();
        update({.state = TtsState::idle, .currentMessageId = std::optional<QString>(), .progress = 0.0});
        m_logger.info(QStringLiteral("TTS PROVIDER: ✅ Playback stopped"));
    } catch (const std::exception& error) {
        m_logger.error(QStringLiteral("TTS PROVIDER: ❌ Failed to stop"), QString::fromUtf8(error.what()));
    }
}

void GeminiTtsNotifier::toggleTalkMode()
{
    const bool enabled = !state().talkModeEnabled;
    update({.talkModeEnabled = enabled});
    m_logger.info(QStringLiteral("TTS: Talk Mode ") + (enabled ? QStringLiteral("ENABLED") : QStringLiteral("DISABLED")));
}

void GeminiTtsNotifier::dispose()
{
    // Deletion is left to the event loop. A read-out still waiting when the object goes finds its
    // QPointer null and returns without touching members.
    m_player->release();
    deleteLater();
}

void GeminiTtsNotifier::startSpeak(const QString& text, const QString& messageId) { fireAndForget(speak(text, messageId)); }

void GeminiTtsNotifier::startSmartRead(const QString& text, const QString& messageId)
{
    fireAndForget(smartRead(text, messageId));
}

GeminiTtsNotifier& geminiTtsProvider()
{
    // Built once, by the first caller, whose thread the QObject then belongs to. The settings
    // lambda captures nothing, so its coroutine depends on no closure, and it loads the settings
    // afresh at each call.
    static auto* entry = new GeminiTtsNotifier(
        GeminiTtsDataSource::fromServices(), std::make_unique<QtAudioPlayer>(),
        []() -> QCoro::Task<SummarySettingsEntity> {
            co_return co_await SummarySettingsNotifier::loadSummarySettings(serviceLocator().get<StorageService>(), serviceLocator().get<LoggerService>());
        },
        serviceLocator().get<LoggerService>());
    return *entry;
}

}  // namespace zarn

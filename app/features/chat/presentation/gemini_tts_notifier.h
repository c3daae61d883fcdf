#pragma once

#include "core/state/state_notifier.h"
#include "core/utils/insertion_ordered_cache.h"
#include "features/chat/domain/entities/summary_settings_entity.h"
#include "features/chat/presentation/models/read_out_holder.h"
#include "features/chat/presentation/summary_settings_notifier.h"

#include <QByteArray>
#include <QCoroTask>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace zarn {

class AudioPlayer;
class GeminiTtsDataSource;
class LoggerService;

// Phase of the current read-out. The holder never sets paused; the bubbles know it.
enum class TtsState { idle, loading, playing, paused, error };
// "TtsState.idle" and so on.
QString ttsStateText(TtsState state);
// "idle" and so on.
QString ttsStateName(TtsState state);
// The same state as the read-out views name it.
ReadOutHolder::TtsState readOutState(TtsState state);

// What the speaker, Smart Read and stop buttons and the talk-mode switches show.
class GeminiTtsState {
    Q_GADGET
    Q_PROPERTY(zarn::ReadOutHolder::TtsState state READ readOutState)
    Q_PROPERTY(bool isIdle READ isIdle)
    Q_PROPERTY(bool isLoading READ isLoading)
    Q_PROPERTY(bool isPlaying READ isPlaying)
    Q_PROPERTY(bool isPaused READ isPaused)
    Q_PROPERTY(bool isError READ isError)
    Q_PROPERTY(QString currentMessageId READ currentMessageIdOrEmpty)
    Q_PROPERTY(bool hasCurrentMessage READ hasCurrentMessage)
    Q_PROPERTY(QString error READ errorOrEmpty)
    Q_PROPERTY(bool hasError READ hasError)
    Q_PROPERTY(double progress MEMBER progress)
    Q_PROPERTY(bool talkModeEnabled MEMBER talkModeEnabled)
public:
    TtsState state = TtsState::idle;
    std::optional<QString> currentMessageId;
    std::optional<QString> error;
    double progress = 0.0;
    bool talkModeEnabled = false;

    struct Changes {
        std::optional<TtsState> state;
        std::optional<std::optional<QString>> currentMessageId;  // given as an empty optional: none
        std::optional<std::optional<QString>> error;             // given as an empty optional: none
        std::optional<double> progress;
        std::optional<bool> talkModeEnabled;
    };
    GeminiTtsState copyWith(const Changes& changes) const;

    ReadOutHolder::TtsState readOutState() const { return zarn::readOutState(state); }
    bool isIdle() const { return state == TtsState::idle; }
    bool isLoading() const { return state == TtsState::loading; }
    bool isPlaying() const { return state == TtsState::playing; }
    bool isPaused() const { return state == TtsState::paused; }
    bool isError() const { return state == TtsState::error; }
    QString currentMessageIdOrEmpty() const { return currentMessageId.value_or(QString()); }
    bool hasCurrentMessage() const { return currentMessageId.has_value(); }
    QString errorOrEmpty() const { return error.value_or(QString()); }
    bool hasError() const { return error.has_value(); }
    // Whether this message is the one being prepared or heard.
    Q_INVOKABLE bool isActiveFor(const QString& messageId) const
    {
        return currentMessageId == messageId && (state == TtsState::loading || state == TtsState::playing);
    }

    bool operator==(const GeminiTtsState&) const = default;
};

// Reads messages aloud ("speak") or as a spoken summary in the chosen dialect ("Smart Read"), and
// keeps the talk-mode switch under which every finished reply is read as Smart Read. Speech comes
// as raw PCM, is wrapped as WAV and played from memory by the one audio player of the holder.
// The operations never fail: every failure ends in the state.
class GeminiTtsNotifier : public StateNotifier<GeminiTtsState> {
    Q_OBJECT
    Q_PROPERTY(zarn::GeminiTtsState state READ state NOTIFY stateChanged)
public:
    static constexpr int kSummaryCacheSize = 50;
    // The summary settings when no live settings holder has a value (the stored ones in the app).
    using SettingsReader = std::function<QCoro::Task<SummarySettingsEntity>()>;

    GeminiTtsNotifier(std::unique_ptr<GeminiTtsDataSource> dataSource, std::unique_ptr<AudioPlayer> player,
                      SettingsReader readSettings, LoggerService& logger, QObject* parent = nullptr);
    ~GeminiTtsNotifier() override;

    QCoro::Task<> speak(QString text, QString messageId);
    QCoro::Task<> smartRead(QString text, QString messageId);
    // Smart Read when talk mode is on, else nothing (every finished reply without tool calls).
    QCoro::Task<> autoSmartRead(QString text, QString messageId);
    Q_INVOKABLE void stop();
    Q_INVOKABLE void toggleTalkMode();
    // Releases the audio player; the holder reads nothing aloud afterwards.
    void dispose();

    // For QML: the operations above, started without being awaited.
    Q_INVOKABLE void startSpeak(const QString& text, const QString& messageId);
    Q_INVOKABLE void startSmartRead(const QString& text, const QString& messageId);

    // Settings shown by an open settings holder win over the reader's.
    void setSummarySettingsSource(SummarySettingsNotifier* source) { m_settingsSource = source; }

    GeminiTtsDataSource& dataSource() const { return *m_dataSource; }
    AudioPlayer& player() const { return *m_player; }
    const InsertionOrderedCache<QString, QString>& summaryCache() const { return m_summaryCache; }

    // 16-bit signed little-endian mono PCM at 24000 Hz behind a 44-byte WAV header.
    static QByteArray convertPcmToWav(const QByteArray& pcm, LoggerService* logger = nullptr);
    // Message id, dialect id, style, length and a hash of the custom prompt (0 without one).
    static QString summaryCacheKey(const QString& messageId, const SummarySettingsEntity& settings);

private:
    QCoro::Task<SummarySettingsEntity> currentSettings();
    void startLoading(const QString& messageId);
    // Wraps and plays the speech; throws when playback cannot start.
    void play(const QByteArray& pcm);
    void fail(const QString& logText, std::exception_ptr error);
    void cacheSummary(const QString& key, const QString& summary);
    void update(const GeminiTtsState::Changes& changes) { setState(state().copyWith(changes)); }

    std::unique_ptr<GeminiTtsDataSource> m_dataSource;
    std::unique_ptr<AudioPlayer> m_player;
    SettingsReader m_readSettings;
    LoggerService& m_logger;
    QPointer<SummarySettingsNotifier> m_settingsSource;
    InsertionOrderedCache<QString, QString> m_summaryCache{kSummaryCacheSize};
    quint64 m_request = 0;  // the read-out in force; a stop or a newer read-out moves it on
};

// The process-wide entry ("geminiTtsProvider"), built on first use over the process-wide services
// and a QtMultimedia player; it lives as long as the application.
GeminiTtsNotifier& geminiTtsProvider();

}  // namespace zarn

Q_DECLARE_METATYPE(zarn::GeminiTtsState)

#pragma once

#include "features/settings/data/voice_repository.h"
#include "features/settings/domain/voice_settings_entity.h"
#include "voice_language_model.h"

#include <QCoroTask>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace zarn {

class LoggerService;

struct VoiceState {
    bool isListening = false;
    bool isSpeaking = false;
    std::optional<QString> currentText;
    std::optional<QString> error;
    bool isInitialized = false;
    VoiceSettingsEntity settings;
    bool hasPermission = false;

    bool operator==(const VoiceState&) const = default;
};

// The voice settings page's state holder: the stored voice settings, the microphone permission,
// speech recognition and the speech output. Operations never throw; every outcome shows in the
// state. Settings changes are written one after another, each applied to the latest settings, so
// quick successive changes (a dragged slider) never undo each other.
class VoiceNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isListening READ isListening NOTIFY isListeningChanged)
    Q_PROPERTY(bool isSpeaking READ isSpeaking NOTIFY isSpeakingChanged)
    Q_PROPERTY(QString currentText READ currentText NOTIFY currentTextChanged)
    Q_PROPERTY(bool hasCurrentText READ hasCurrentText NOTIFY currentTextChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorChanged)
    Q_PROPERTY(bool isInitialized READ isInitialized NOTIFY isInitializedChanged)
    Q_PROPERTY(bool hasPermission READ hasPermission NOTIFY hasPermissionChanged)
    Q_PROPERTY(QString sttLanguage READ sttLanguage NOTIFY sttLanguageChanged)
    Q_PROPERTY(QString ttsLanguage READ ttsLanguage NOTIFY ttsLanguageChanged)
    Q_PROPERTY(double ttsRate READ ttsRate NOTIFY ttsRateChanged)
    Q_PROPERTY(double ttsPitch READ ttsPitch NOTIFY ttsPitchChanged)
    Q_PROPERTY(double ttsVolume READ ttsVolume NOTIFY ttsVolumeChanged)
    Q_PROPERTY(bool autoSpeak READ autoSpeak NOTIFY autoSpeakChanged)
    Q_PROPERTY(bool autoListen READ autoListen NOTIFY autoListenChanged)
    Q_PROPERTY(zarn::VoiceLanguageModel* languages READ languages CONSTANT)

public:
    static constexpr const char* kTestSentence =
        "Hello! This is a test of your voice settings. The current speech rate, pitch, and volume are applied to this message.";

    // Starts the initialisation without waiting for it.
    VoiceNotifier(std::shared_ptr<VoiceRepository> repository, LoggerService& logger, QObject* parent = nullptr);
    ~VoiceNotifier() override;

    const VoiceState& state() const { return m_state; }
    VoiceRepository& repository() const { return *m_repository; }

    QCoro::Task<> requestPermission();
    QCoro::Task<> startListening();
    QCoro::Task<> stopListening();
    Q_INVOKABLE void clearCurrentText();
    QCoro::Task<> speak(QString text);
    QCoro::Task<> stopSpeaking();
    // Queued behind the writes before it.
    QCoro::Task<> updateSettings(VoiceSettingsEntity settings);
    // Queued: `change` is applied to the settings current when the write runs.
    QCoro::Task<> updateSettingsWith(std::function<void(VoiceSettingsEntity&)> change);
    // Resolves once every queued write has run (tests).
    QCoro::Task<> settled();

    // For QML: the operations above, started without being awaited.
    Q_INVOKABLE void startListeningNow();
    Q_INVOKABLE void stopListeningNow();
    Q_INVOKABLE void speakTestSentence();
    // One field of the settings ("sttLanguage", "ttsRate", ...) set to `value`.
    Q_INVOKABLE void changeSetting(const QString& field, const QVariant& value);
    // The defaults in one write.
    Q_INVOKABLE void resetSettings();

    // The native name of the language matching `stored`, or "Unknown".
    Q_INVOKABLE static QString languageDisplayName(const QString& stored);
    // Whether the row of `code` is the stored language ("-" and "_" alike) / matches it.
    Q_INVOKABLE static bool isSameLanguage(const QString& code, const QString& stored);
    Q_INVOKABLE static bool matchesLanguage(const QString& code, const QString& stored);
    // "10%" (value × 100, nearest whole number) and "1.0x" (one decimal).
    Q_INVOKABLE static QString percentLabel(double value);
    Q_INVOKABLE static QString pitchLabel(double value);

    bool isListening() const { return m_state.isListening; }
    bool isSpeaking() const { return m_state.isSpeaking; }
    QString currentText() const { return m_state.currentText.value_or(QString()); }
    bool hasCurrentText() const { return m_state.currentText.has_value(); }
    QString error() const { return m_state.error.value_or(QString()); }
    bool hasError() const { return m_state.error.has_value(); }
    bool isInitialized() const { return m_state.isInitialized; }
    bool hasPermission() const { return m_state.hasPermission; }
    QString sttLanguage() const { return m_state.settings.sttLanguage; }
    QString ttsLanguage() const { return m_state.settings.ttsLanguage; }
    double ttsRate() const { return m_state.settings.ttsRate; }
    double ttsPitch() const { return m_state.settings.ttsPitch; }
    double ttsVolume() const { return m_state.settings.ttsVolume; }
    bool autoSpeak() const { return m_state.settings.autoSpeak; }
    bool autoListen() const { return m_state.settings.autoListen; }
    VoiceLanguageModel* languages() const { return m_languages; }

Q_SIGNALS:
    void isListeningChanged();
    void isSpeakingChanged();
    void currentTextChanged();
    void errorChanged();
    void isInitializedChanged();
    void hasPermissionChanged();
    void sttLanguageChanged();
    void ttsLanguageChanged();
    void ttsRateChanged();
    void ttsPitchChanged();
    void ttsVolumeChanged();
    void autoSpeakChanged();
    void autoListenChanged();
    // A speech started here has ended: `error` is empty when it was spoken.
    void speechEnded(const QString& error);

private:
    QCoro::Task<> initialize();
    QCoro::Task<> checkSpeakingStatus(quint64 speech);
    QCoro::Task<> drainWrites();
    // The copy rule: fields not changed keep their value, except currentText and error, which
    // become none unless set.
    void update(const std::function<void(VoiceState&)>& change);
    void setState(VoiceState next);

    std::shared_ptr<VoiceRepository> m_repository;
    LoggerService& m_logger;
    VoiceState m_state;
    std::deque<std::function<void(VoiceSettingsEntity&)>> m_writes;
    VoiceLanguageModel* m_languages = new VoiceLanguageModel(this);
    bool m_writing = false;
    quint64 m_speech = 0;  // the speech in force; a stop or a newer speech moves it on
};

// The process-wide entry ("voiceProvider"): the platform's speech output, no recognizer, the
// desktop's microphone permission, the process-wide store and logger. Built on first use.
VoiceNotifier& voiceProvider();

}  // namespace zarn

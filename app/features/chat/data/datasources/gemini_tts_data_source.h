#pragma once

#include "core/json.h"
#include "core/network/http_types.h"
#include "core/utils/insertion_ordered_cache.h"
#include "features/chat/domain/entities/summary_settings_entity.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace zarn {

class HttpService;
class LoggerService;

// A speech request failed for a reason of its own (no key, time-out, server error, a connection
// closed before any audio, an unusable summary reply) or the socket reported an error. Its text
// form is "Exception: " followed by the message, except for socket errors, which are shown as the
// socket words them.
class TtsException : public std::runtime_error {
public:
    explicit TtsException(const QString& message, bool plain = true)
        : std::runtime_error(message.toStdString()), m_message(message), m_plain(plain)
    {
    }
    const QString& message() const { return m_message; }
    QString toString() const { return m_plain ? QStringLiteral("Exception: ") + m_message : m_message; }

private:
    QString m_message;
    bool m_plain;
};

// Speech for the read-out holder: raw PCM (16-bit, mono, 24000 Hz) from one short session on the
// model service's live WebSocket endpoint per text, with an audio cache in front; and a short
// spoken summary of a message ("Smart Read") from the one-shot generation endpoint.
class GeminiTtsDataSource {
public:
    using ApiKeyReader = std::function<QCoro::Task<std::optional<QString>>()>;

    static constexpr const char* kLivePath = "/ws/google.ai.generativelanguage.v1alpha.GenerativeService.BidiGenerateContent";
    static constexpr const char* kLiveModel = "models/gemini-2.5-flash-native-audio-preview-09-2025";
    static constexpr const char* kVoice = "Zephyr";
    static constexpr int kAudioCacheSize = 50;
    static constexpr std::chrono::milliseconds kDefaultSessionTimeout{30000};
    static constexpr std::chrono::milliseconds kDefaultSmartReadTimeout{30000};

    GeminiTtsDataSource(HttpService& http, ApiKeyReader readApiKey, LoggerService& logger);
    ~GeminiTtsDataSource();
    // Bound to the process-wide HTTP client, secure store and logger.
    static std::unique_ptr<GeminiTtsDataSource> fromServices();

    // PCM of the text spoken by the voice. `context` names the language or dialect of the text.
    // Throws TtsException.
    QCoro::Task<QByteArray> generateSpeech(QString text, std::optional<QString> context = std::nullopt);
    // The spoken summary, trimmed, or an empty text when the model gives none. Throws TtsException
    // for the cases of its own and passes other HTTP failures on as the client reports them.
    QCoro::Task<QString> generateSmartReadText(QString text, SummarySettingsEntity settings);

    // Time from the start of a live session to the complete audio.
    void setSessionTimeout(std::chrono::milliseconds timeout) { m_sessionTimeout = timeout; }
    // Time-outs of the Smart Read request (connect, send, receive).
    void setSmartReadTimeouts(HttpTimeouts timeouts) { m_smartReadTimeouts = timeouts; }

    const InsertionOrderedCache<QString, QByteArray>& audioCache() const { return m_audioCache; }

    // The live session's URL on the current model host: ws or wss after the host's http or https.
    static QString liveUrl(const QString& apiKey);
    static QString readingPrompt(const QString& text, const std::optional<QString>& context);
    static Json setupMessage();
    static Json clientContentMessage(const QString& prompt);
    static QString persona(SummaryStyle style);
    static Json buildSmartReadBody(const QString& text, const SummarySettingsEntity& settings);
    static QString readSmartReadReply(const Json& reply, qint64 elapsedMs, LoggerService& logger);

private:
    class Session;
    void cacheAudio(const QString& key, const QByteArray& bytes);

    HttpService& m_http;
    ApiKeyReader m_readApiKey;
    LoggerService& m_logger;
    std::chrono::milliseconds m_sessionTimeout = kDefaultSessionTimeout;
    HttpTimeouts m_smartReadTimeouts = HttpTimeouts::all(kDefaultSmartReadTimeout);
    InsertionOrderedCache<QString, QByteArray> m_audioCache{kAudioCacheSize};
};

}  // namespace zarn

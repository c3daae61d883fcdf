#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace zarn {

// The voice settings, stored as JSON text under "voice_settings".
struct VoiceSettingsEntity {
    QString sttLanguage = QStringLiteral("en_US");
    QString ttsLanguage = QStringLiteral("en-US");
    double ttsRate = 0.5;
    double ttsPitch = 1.0;
    double ttsVolume = 1.0;
    bool autoSpeak = false;
    bool autoListen = false;

    bool operator==(const VoiceSettingsEntity&) const = default;

    // The stored form: the seven keys in field order, the numbers as JSON reals.
    QString toJsonText() const;
    // Missing or null keys take their defaults; a value of another type throws std::runtime_error.
    static VoiceSettingsEntity fromJsonText(const QString& text);
};

struct VoiceLanguage {
    QString code;
    QString name;
    QString nativeName;

    bool operator==(const VoiceLanguage&) const = default;

    // The six languages offered for recognition and speech, in the page's order.
    static const QList<VoiceLanguage>& supported();
    // The first language whose code equals `stored`, or starts with its part before the first
    // separator; "-" and "_" count alike, so "en-US" finds "en_US".
    static std::optional<VoiceLanguage> matching(const QString& stored);
    static bool matches(const QString& code, const QString& stored);
};

}  // namespace zarn

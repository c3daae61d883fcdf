/*
 * Converts the voice settings to and from JSON text and matches stored language codes against the
 * supported languages. Reading starts from a default entity and overwrites just the fields that
 * are present, so settings written with fewer keys still load. Malformed JSON and values of the
 * wrong type throw, and the caller has to handle that. Language matching is looser: separators are
 * unified, and the language part alone is enough.
 */
#include "voice_settings_entity.h"

#include "core/json.h"

#include <stdexcept>

namespace zarn {

QString VoiceSettingsEntity::toJsonText() const
{
    Json json = Json::object();
    // The names must stay the same as in fromJsonText; a name changed on one side would read as
    // missing and quietly give the default.
    json["sttLanguage"] = sttLanguage.toStdString();
    json["ttsLanguage"] = ttsLanguage.toStdString();
    json["ttsRate"] = ttsRate;
    json["ttsPitch"] = ttsPitch;
    json["ttsVolume"] = ttsVolume;
    json["autoSpeak"] = autoSpeak;
    json["autoListen"] = autoListen;
    return QString::fromStdString(json.dump());
}

namespace {

// Treats a missing key and a JSON null alike. The pointer leads into json and is valid only while
// that object lives unchanged.
const Json* field(const Json& json, const char* key)
{
    const auto found = json.find(key);
    return found == json.end() || found->is_null() ? nullptr : &*found;
}

// Leaves out untouched when there is no value, which is how the caller's default survives; the
// number and flag readers work the same way.
void readText(const Json& json, const char* key, QString& out)
{
    if (const Json* value = field(json, key)) {
        if (!value->is_string())
            throw std::runtime_error(std::string("voice_settings: ") + key + " is not a text");
        out = QString::fromStdString(value->get<std::string>());
    }
}

void readNumber(const Json& json, const char* key, double& out)
{
    if (const Json* value = field(json, key)) {
        // Integers count as numbers too, so a stored 1 is read as 1.0.
        if (!value->is_number())
            throw std::runtime_error(std::string("voice_settings: ") + key + " is not a number");
        out = value->get<double>();
    }
}

void readFlag(const Json& json, const char* key, bool& out)
{
    if (const Json* value = field(json, key)) {
        if (!value->is_boolean())
            throw std::runtime_error(std::string("voice_settings: ") + key + " is not a boolean");
        out = value->get<bool>();
    }
}

}  // namespace

VoiceSettingsEntity VoiceSettingsEntity::fromJsonText(const QString& text)
{
    // Empty or malformed text throws here, before any field is read.
    const Json json = Json::parse(text.toStdString());
    if (!json.is_object())
        throw std::runtime_error("voice_settings is not a JSON object");
    VoiceSettingsEntity settings;
    readText(json, "sttLanguage", settings.sttLanguage);
    readText(json, "ttsLanguage", settings.ttsLanguage);
    readNumber(json, "ttsRate", settings.ttsRate);
    readNumber(json, "ttsPitch", settings.ttsPitch);
    readNumber(json, "ttsVolume", settings.ttsVolume);
    readFlag(json, "autoSpeak", settings.autoSpeak);
    readFlag(json, "autoListen", settings.autoListen);
    return settings;
}

const QList<VoiceLanguage>& VoiceLanguage::supported()
{
    // Built once, on the first call. The order matters beyond display, because matching() returns
    // the first hit.
    static const QList<VoiceLanguage> languages{
        {QStringLiteral("en_US"), QStringLiteral("English"), QStringLiteral("English")},
        {QStringLiteral("es_ES"), QStringLiteral("Spanish"), QStringLiteral("Español")},
        {QStringLiteral("fr_FR"), QStringLiteral("French"), QStringLiteral("Français")},
        {QStringLiteral("de_DE"), QStringLiteral("German"), QStringLiteral("Deutsch")},
        {QStringLiteral("zh_CN"), QStringLiteral("Chinese"), QStringLiteral("中文")},
        {QStringLiteral("ja_JP"), QStringLiteral("Japanese"), QStringLiteral("日本語")},
    };
    return languages;
}

bool VoiceLanguage::matches(const QString& code, const QString& stored)
{
    // Takes its argument by value because replace() edits the string in place.
    const auto normal = [](QString text) { return text.replace(QLatin1Char('-'), QLatin1Char('_')); };
    const QString entry = normal(code);
    const QString wanted = normal(stored);
    // Without this test an empty stored code would match every language, since every string starts
    // with the empty string.
    if (wanted.isEmpty())
        return false;
    // For example, stored "es-MX" becomes "es_MX", its first part is "es", and "es_ES" starts with
    // that, so it matches although the regions differ.
    return entry == wanted || entry.startsWith(wanted.section(QLatin1Char('_'), 0, 0));
}

std::optional<VoiceLanguage> VoiceLanguage::matching(const QString& stored)
{
    // With one entry per language, "en_GB" finds "en_US". If a second English entry were added,
    // the earlier one would win even when the later one equals the stored code.
    for (const VoiceLanguage& language : supported())
        if (matches(language.code, stored))
            return language;
    return std::nullopt;
}

}  // namespace zarn

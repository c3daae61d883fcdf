/*
 * Holds the wording of three settings pages in one constant table and answers lookups by key and
 * locale. A request passes through the text lookup, and the formatting variant then fills the
 * placeholders in the string it got back. The methods are static and share nothing but the table,
 * so no object state or call order matters. The keys are plain strings that callers must spell
 * exactly as the rows do, so renaming one means changing its users as well.
 */
#include "settings_page_texts.h"

#include "l10n/text_table.h"

namespace zarn {

namespace {

// Wrapping the table in a function delays its construction until the first lookup, so a program
// that never asks for a text does not pay for it, and no other static object can see it half
// built. C++ guarantees that the initialisation of a local static runs once even when several
// threads arrive together. The reference stays valid until the statics are destroyed at exit, so
// callers need no copy.
const TextTable& table()
{
    // Each row is a key followed by its English, French and Arabic text, in that order; the
    // position alone tells the languages apart, so a swapped pair would compile and show the wrong
    // language. Keys are unique across the three pages, which share one namespace: "save" and
    // "delete" carry no page prefix, so a new row must not reuse them for another meaning. A
    // placeholder has to be spelled the same in all three texts, as in "Deleted {name}" and
    // "{name} supprimé". The literals hold accented letters, Arabic and emoji, so the source must
    // stay encoded as UTF-8.
    static const TextTable rows{
        // The system prompt page.
        {QStringLiteral("promptTitle"), {"AI System Prompt", "Invite système IA", "موجه النظام الذكي"}},
        {QStringLiteral("useCustomPrompt"), {"Use Custom Prompt", "Utiliser une invite personnalisée", "استخدم موجه مخصص"}},
        {QStringLiteral("save"), {"Save", "Enregistrer", "حفظ"}},
        {QStringLiteral("promptSaved"), {"System prompt saved successfully", "Invite système enregistrée avec succès",
                                         "تم حفظ موجه النظام بنجاح"}},
        {QStringLiteral("promptEmpty"), {"Prompt cannot be empty", "L'invite ne peut pas être vide", "لا يمكن أن يكون الموجه فارغًا"}},
        {QStringLiteral("resetToDefaultQuestion"), {"Reset to Default?", "Réinitialiser par défaut ?",
                                                    "إعادة التعيين للوضع الافتراضي؟"}},
        {QStringLiteral("promptReset"), {"Reset to default prompt", "Invite réinitialisée par défaut",
                                         "تمت إعادة تعيين الموجه الافتراضي"}},
        // The summary settings page.
        {QStringLiteral("summaryTitle"), {"AI Summary Settings", "Paramètres de résumé IA", "إعدادات ملخص الذكاء الاصطناعي"}},
        {QStringLiteral("summaryLoadFailed"), {"Failed to load settings: {error}", "Échec du chargement des paramètres : {error}",
                                               "فشل تحميل الإعدادات: {error}"}},
        {QStringLiteral("enableSummaries"), {"Enable AI Summaries", "Activer les résumés IA", "تفعيل الملخصات الذكية"}},
        {QStringLiteral("enableSummariesSubtitle"), {"Show AI-generated summaries in chat",
                                                     "Afficher les résumés générés par l'IA dans le chat",
                                                     "عرض الملخصات التي أنشأها الذكاء الاصطناعي في الدردشة"}},
        {QStringLiteral("autoGenerate"), {"Auto-Generate Summaries", "Générer automatiquement les résumés",
                                          "إنشاء الملخصات تلقائيًا"}},
        {QStringLiteral("autoGenerateSubtitle"), {"Automatically create summaries after AI responses",
                                                  "Créer automatiquement des résumés après les réponses IA",
                                                  "إنشاء الملخصات تلقائيًا بعد ردود الذكاء الاصطناعي"}},
        {QStringLiteral("smartRead"), {"Smart Read Integration", "Intégration Smart Read", "دمج القراءة الذكية"}},
        {QStringLiteral("smartReadSubtitle"), {"Use summaries for text-to-speech playback",
                                               "Utiliser les résumés pour la lecture vocale",
                                               "استخدم الملخصات لتشغيل النص بالصوت"}},
        {QStringLiteral("addCustomDialect"), {"Add Custom Dialect", "Ajouter un dialecte personnalisé", "إضافة لهجة مخصصة"}},
        {QStringLiteral("deleteDialectTitle"), {"Delete Custom Dialect", "Supprimer le dialecte personnalisé",
                                                "حذف اللهجة المخصصة"}},
        {QStringLiteral("deleteDialectText"), {"Remove \"{name}\"? This cannot be undone.",
                                               "Supprimer \"{name}\" ? Ceci est irréversible.",
                                               "إزالة \"{name}\"؟ لا يمكن التراجع عن ذلك."}},
        {QStringLiteral("delete"), {"Delete", "Supprimer", "حذف"}},
        {QStringLiteral("dialectDeleted"), {"Deleted {name}", "{name} supprimé", "تم حذف {name}"}},
        {QStringLiteral("showInHistory"), {"Show in Chat History", "Afficher dans l'historique du chat", "عرض في سجل الدردشة"}},
        {QStringLiteral("showInHistorySubtitle"), {"Include summaries in conversation history",
                                                   "Inclure les résumés dans l'historique des conversations",
                                                   "تضمين الملخصات في سجل المحادثة"}},
        {QStringLiteral("manualGeneration"), {"Manual Generation", "Génération manuelle", "إنشاء يدوي"}},
        {QStringLiteral("manualGenerationSubtitle"), {"Allow manually creating summaries",
                                                      "Permettre la création manuelle de résumés",
                                                      "السماح بإنشاء الملخصات يدويًا"}},
        // The voice settings page.
        {QStringLiteral("voiceTitle"), {"Voice Settings", "Paramètres vocaux", "إعدادات الصوت"}},
        {QStringLiteral("speechRecognition"), {"Speech Recognition", "Reconnaissance vocale", "التعرف على الكلام"}},
        {QStringLiteral("sttLanguage"), {"STT Language", "Langue de reconnaissance vocale", "لغة تحويل الكلام إلى نص"}},
        {QStringLiteral("sttLanguageDescription"), {"Language for speech-to-text recognition",
                                                    "Langue pour la reconnaissance vocale", "لغة التعرف على الكلام إلى نص"}},
        {QStringLiteral("autoListen"), {"Auto Listen", "Écoute automatique", "استماع تلقائي"}},
        {QStringLiteral("autoListenSubtitle"), {"Automatically start listening after speaking",
                                                "Démarrer l'écoute automatiquement après avoir parlé",
                                                "بدء الاستماع تلقائيًا بعد التحدث"}},
        {QStringLiteral("textToSpeech"), {"Text-to-Speech", "Synthèse vocale", "تحويل النص إلى كلام"}},
        {QStringLiteral("ttsLanguage"), {"TTS Language", "Langue de synthèse vocale", "لغة تحويل النص إلى كلام"}},
        {QStringLiteral("ttsLanguageDescription"), {"Language for text-to-speech output",
                                                    "Langue pour la sortie de synthèse vocale",
                                                    "لغة إخراج تحويل النص إلى كلام"}},
        {QStringLiteral("speechRate"), {"Speech Rate", "Vitesse de parole", "معدل الكلام"}},
        {QStringLiteral("speechRateDescription"), {"Control speaking speed", "Contrôler la vitesse de parole",
                                                   "التحكم في سرعة الكلام"}},
        {QStringLiteral("pitch"), {"Pitch", "Ton", "طبقة الصوت"}},
        {QStringLiteral("pitchDescription"), {"Control voice pitch", "Contrôler le ton de la voix", "التحكم في طبقة الصوت"}},
        {QStringLiteral("volume"), {"Volume", "Volume", "مستوى الصوت"}},
        {QStringLiteral("volumeDescription"), {"Control voice volume", "Contrôler le volume de la voix",
                                               "التحكم في مستوى الصوت"}},
        {QStringLiteral("autoSpeak"), {"Auto Speak", "Parole automatique", "نطق تلقائي"}},
        {QStringLiteral("autoSpeakSubtitle"), {"Automatically speak AI responses", "Prononcer automatiquement les réponses IA",
                                               "نطق ردود الذكاء الاصطناعي تلقائيًا"}},
        {QStringLiteral("talkMode"), {"Talk Mode", "Mode Parler", "وضع التحدث"}},
        {QStringLiteral("talkModeSubtitle"), {"Auto Smart Read - immediately read aloud AI responses",
                                              "Lecture intelligente immédiate - lire à haute voix les réponses IA instantanément",
                                              "القراءة الذكية الفورية - قراءة ردود الذكاء الاصطناعي بصوت عالٍ فورًا"}},
        {QStringLiteral("talkModeOn"), {"🎙️ Talk Mode enabled - Auto Smart Read ON",
                                        "🎙️ Mode Parler activé - Lecture intelligente automatique EN MARCHE",
                                        "🎙️ تم تفعيل وضع التحدث - القراءة الذكية التلقائية قيد التشغيل"}},
        {QStringLiteral("talkModeOff"), {"🔇 Talk Mode disabled", "🔇 Mode Parler désactivé", "🔇 تم تعطيل وضع التحدث"}},
        {QStringLiteral("voiceModes"), {"Voice Modes", "Modes vocaux", "أوضاع الصوت"}},
        {QStringLiteral("continuousMode"), {"Continuous Voice Mode", "Mode vocal continu", "وضع الصوت المستمر"}},
        {QStringLiteral("continuousModeSubtitle"), {"Hands-free conversation with AI", "Conversation mains libres avec l'IA",
                                                    "محادثة حرة اليدين مع الذكاء الاصطناعي"}},
        {QStringLiteral("voiceCommands"), {"Voice Commands", "Commandes vocales", "أوامر صوتية"}},
        {QStringLiteral("voiceCommandsSubtitle"), {"See all available voice shortcuts",
                                                   "Voir tous les raccourcis vocaux disponibles",
                                                   "عرض جميع اختصارات الصوت المتاحة"}},
        {QStringLiteral("voiceTest"), {"Voice Test", "Test vocal", "اختبار الصوت"}},
        {QStringLiteral("testOutput"), {"Test Voice Output", "Tester la sortie vocale", "اختبار إخراج الصوت"}},
        {QStringLiteral("testOutputSubtitle"), {"Hear how your voice settings sound",
                                                "Écoutez comment sonnent vos paramètres vocaux",
                                                "استمع إلى كيفية صوت إعدادات الصوت"}},
        {QStringLiteral("testInput"), {"Test Voice Input", "Tester l'entrée vocale", "اختبار إدخال الصوت"}},
        {QStringLiteral("testInputSubtitle"), {"Test speech recognition", "Tester la reconnaissance vocale",
                                               "اختبار التعرف على الكلام"}},
        {QStringLiteral("advanced"), {"Advanced", "Avancé", "متقدم"}},
        {QStringLiteral("resetDefaults"), {"Reset to Defaults", "Réinitialiser par défaut", "إعادة التعيين للافتراضي"}},
        {QStringLiteral("restoreVoiceDefaults"), {"Restore default voice settings",
                                                  "Restaurer les paramètres vocaux par défaut",
                                                  "استعادة إعدادات الصوت الافتراضية"}},
        {QStringLiteral("resetVoiceTitle"), {"Reset Voice Settings", "Réinitialiser les paramètres vocaux",
                                             "إعادة تعيين إعدادات الصوت"}},
        {QStringLiteral("resetVoiceQuestion"), {"Are you sure you want to reset all voice settings to defaults?",
                                                "Êtes-vous sûr de vouloir réinitialiser tous les paramètres vocaux aux valeurs par défaut ?",
                                                "هل أنت متأكد من أنك تريد إعادة تعيين جميع إعدادات الصوت إلى الافتراضية؟"}},
    };
    return rows;
}

}  // namespace

// Returns the text as stored, with any placeholder still in it: asking for "dialectDeleted" in
// "en" gives "Deleted {name}". Rows with a placeholder are therefore meant to go through the
// formatting method below. Because the locale is an argument and not remembered here, a QML
// binding that passes the current language is evaluated again when that language changes.
QString SettingsPageTexts::text(const QString& key, const QString& locale)
{
    // For example, "save" gives "Enregistrer" for "fr" and "Save" for "de", which has no column. A
    // misspelt key such as "sav" comes back as "sav", so a mistake shows up on the page as a raw
    // key instead of an empty label.
    return lookUpText(table(), key, locale);
}

// Fills the value into the chosen language's own sentence, which lets each translation place it
// where its grammar wants it. With the value "Cairo", "dialectDeleted" becomes "Deleted Cairo" in
// English and "Cairo supprimé" in French; joining a fixed prefix and the name could not do both.
// Three rows use this: "summaryLoadFailed" has "{error}", while "deleteDialectText" and
// "dialectDeleted" have "{name}". No row has both, so a single value is enough, and the caller
// need not say which placeholder it fills.
QString SettingsPageTexts::format(const QString& key, const QString& locale, const QString& value)
{
    // The replacement works on the string returned by value, so the table keeps its placeholders
    // for the next call. A placeholder that is absent is simply not found, and a text with neither
    // comes back unchanged. Matching is exact and case-sensitive: "{Name}" in a new row would stay
    // visible to the user, and a new kind of placeholder needs its own replacement here.
    return text(key, locale).replace(QLatin1String("{name}"), value).replace(QLatin1String("{error}"), value);
}

// Reads the same table as the lookups, building it if this is the first use, so a row added above
// appears here without a second list to maintain.
QStringList SettingsPageTexts::keys() { return table().keys(); }

}  // namespace zarn

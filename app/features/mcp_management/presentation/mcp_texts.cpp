/*
 * Supplies the wording of the MCP servers screen in two ways. Fixed phrases sit in one table of
 * English, French and Arabic strings, which is built on first use and searched by key and locale.
 * Phrases that carry a number or a name are put together by small functions, some of which choose
 * the language themselves from the start of the locale string and fall back to English. The
 * functions keep no state between calls apart from that table, so they can be called in any order.
 */
#include "mcp_texts.h"

#include "l10n/text_table.h"

namespace zarn {

namespace {

// Holds the table inside a function, so it is built when the first text is asked for and not
// during program start-up, where the order of static objects across source files is not fixed. The
// language guarantees that it is initialised once even if two threads ask at the same time.
const TextTable& table()
{
    // Each row is a key followed by its texts in the order English, French, Arabic. The order
    // matters because nothing in a row names its language: two swapped strings would still compile
    // and show the wrong one. Texts such as "loadConfigurationError" end in a colon and a space,
    // so a detail can be appended without another separator.
    static const TextTable rows{
        {QStringLiteral("title"), {"MCP Servers", "Serveurs MCP", "خوادم MCP"}},
        {QStringLiteral("disconnectAllTitle"), {"Disconnect All Servers", "Déconnecter tous les serveurs", "قطع اتصال جميع الخوادم"}},
        {QStringLiteral("disconnectAllText"), {"This will disconnect all active servers. Continue?",
                                               "Cela déconnectera tous les serveurs actifs. Continuer ?",
                                               "سيؤدي هذا إلى قطع اتصال جميع الخوادم النشطة. هل تريد المتابعة؟"}},
        {QStringLiteral("disconnectAll"), {"Disconnect All", "Tout déconnecter", "قطع اتصال الكل"}},
        {QStringLiteral("connect"), {"Connect", "Connecter", "اتصال"}},
        {QStringLiteral("disconnect"), {"Disconnect", "Déconnecter", "قطع الاتصال"}},
        {QStringLiteral("resourcesHeader"), {"Available Resources", "Ressources disponibles", "الموارد المتاحة"}},
        {QStringLiteral("resourcesEmpty"), {"No resources available", "Aucune ressource disponible", "لا توجد موارد متاحة"}},
        {QStringLiteral("noDescription"), {"No description available", "Aucune description disponible", "لا يوجد وصف متاح"}},
        {QStringLiteral("viewResource"), {"View Resource", "Voir la ressource", "عرض المورد"}},
        {QStringLiteral("promptsHeader"), {"Available Prompts", "Invites disponibles", "المطالبات المتاحة"}},
        {QStringLiteral("promptsEmpty"), {"No prompts available", "Aucune invite disponible", "لا توجد مطالبات متاحة"}},
        {QStringLiteral("executePrompt"), {"Execute Prompt", "Exécuter l'invite", "تنفيذ المطالبة"}},
        {QStringLiteral("close"), {"Close", "Fermer", "إغلاق"}},
        {QStringLiteral("arguments"), {"Arguments", "Arguments", "الوسائط"}},
        {QStringLiteral("noArguments"), {"This prompt requires no arguments", "Cette invite ne nécessite aucun argument",
                                         "هذه المطالبة لا تتطلب أي وسائط"}},
        {QStringLiteral("required"), {"Required", "Requis", "مطلوب"}},
        {QStringLiteral("promptResult"), {"Prompt Result", "Résultat de l'invite", "نتيجة المطالبة"}},
        {QStringLiteral("copyResult"), {"Copy Result", "Copier le résultat", "نسخ النتيجة"}},
        {QStringLiteral("executingPrompt"), {"Executing prompt...", "Exécution de l'invite...", "جاري تنفيذ المطالبة..."}},
        {QStringLiteral("resultCopied"), {"Prompt result copied to clipboard", "Résultat de l'invite copié dans le presse-papiers",
                                          "تم نسخ نتيجة المطالبة إلى الحافظة"}},
        {QStringLiteral("resourceContent"), {"Resource Content", "Contenu de la ressource", "محتوى المورد"}},
        {QStringLiteral("mimeType"), {"MIME Type", "Type MIME", "نوع MIME"}},
        {QStringLiteral("loadingResource"), {"Loading resource...", "Chargement de la ressource...", "جاري تحميل المورد..."}},
        {QStringLiteral("loadFailed"), {"Failed to load resource", "Échec du chargement de la ressource", "فشل تحميل المورد"}},
        {QStringLiteral("copyContent"), {"Copy Content", "Copier le contenu", "نسخ المحتوى"}},
        {QStringLiteral("contentCopied"), {"Resource content copied to clipboard",
                                           "Contenu de la ressource copié dans le presse-papiers", "تم نسخ محتوى المورد إلى الحافظة"}},
        {QStringLiteral("cancel"), {"Cancel", "Annuler", "إلغاء"}},
        {QStringLiteral("retry"), {"Retry", "Réessayer", "إعادة المحاولة"}},
        {QStringLiteral("configurationJson"), {"Configuration JSON", "Configuration JSON", "تكوين JSON"}},
        {QStringLiteral("configurationHint"), {"Enter server configuration JSON", "Entrez la configuration JSON du serveur",
                                               "أدخل تكوين الخادم JSON"}},
        {QStringLiteral("pasteFirst"), {"Paste a configuration JSON before loading.",
                                        "Collez une configuration JSON avant de charger.", "الصق تكوين JSON قبل التحميل."}},
        {QStringLiteral("configurationLoaded"), {"Configuration loaded successfully!", "Configuration chargée avec succès !",
                                                 "تم تحميل التكوين بنجاح!"}},
        {QStringLiteral("loadConfigurationError"), {"Error loading configuration: ", "Erreur de chargement de la configuration : ",
                                                    "خطأ في تحميل التكوين: "}},
        {QStringLiteral("configurationErrorTitle"), {"Configuration Error", "Erreur de configuration", "خطأ في التكوين"}},
        {QStringLiteral("clearTitle"), {"Clear configuration?", "Effacer la configuration ?", "مسح التكوين؟"}},
        {QStringLiteral("clearText"), {"This will remove all server configurations from the JSON editor. You can load them again later.",
                                       "Cela supprimera toutes les configurations de serveur de l'éditeur JSON. Vous pourrez les "
                                       "charger à nouveau plus tard.",
                                       "سيؤدي هذا إلى إزالة جميع تكوينات الخادم من محرر JSON. يمكنك تحميلها مرة أخرى لاحقًا."}},
        {QStringLiteral("nodeTitle"), {"Node.js Required", "Node.js requis", "Node.js مطلوب"}},
        {QStringLiteral("nodeText"), {"Bundled MCP servers require Node.js to run. Please install Node.js v20+ and restart the app.",
                                      "Les serveurs MCP intégrés nécessitent Node.js pour fonctionner. Veuillez installer Node.js "
                                      "v20+ et redémarrer l'application.",
                                      "تتطلب خوادم MCP المدمجة Node.js للتشغيل. يرجى تثبيت Node.js v20+ وإعادة تشغيل التطبيق."}},
        {QStringLiteral("nodeDownload"), {"Download from: ", "Télécharger depuis : ", "التنزيل من: "}},
        {QStringLiteral("noBundled"), {"No bundled servers found", "Aucun serveur intégré trouvé", "لم يتم العثور على خوادم مدمجة"}},
        {QStringLiteral("bundledError"), {"Error loading bundled servers: ", "Erreur de chargement des serveurs intégrés : ",
                                          "خطأ في تحميل الخوادم المدمجة: "}},
    };
    return rows;
}

}  // namespace

// The search and its fallbacks are left to lookUpText, so a new phrase needs only a new row in the
// table. The key must match the row's spelling, since the compiler cannot check it.
QString McpTexts::text(const QString& key, const QString& locale)
{
    return lookUpText(table(), key, locale);
}

// Takes no locale and answers in English whatever the language of the screen. The first arg call
// fills %1 and the second %2, so tools must come before servers: 5 and 2 give "Found 5 tool(s)
// across 2 server(s)".
QString McpTexts::toolsFound(int tools, int servers)
{
    return QStringLiteral("Found %1 tool(s) across %2 server(s)").arg(tools).arg(servers);
}

// Builds the sentence in the language of the locale, with the same two numbers in the same order
// in each version. The "(s)" forms spare it from choosing between singular and plural, so 0, 1 and
// 7 share one pattern.
QString McpTexts::resourcesFound(int resources, int servers, const QString& locale)
{
    // Only the start of the locale is compared, so "fr", "fr_FR" and "fr-CA" all give French. The
    // comparison is case-sensitive: "FR" would go on to the English text.
    if (locale.startsWith(QLatin1String("fr")))
        return QStringLiteral("%1 ressource(s) trouvée(s) sur %2 serveur(s)").arg(resources).arg(servers);
    if (locale.startsWith(QLatin1String("ar")))
        return QStringLiteral("تم العثور على %1 مورد عبر %2 خادم").arg(resources).arg(servers);
    // Reached by any locale that starts with neither "fr" nor "ar", including an empty string.
    return QStringLiteral("Found %1 resource(s) across %2 server(s)").arg(resources).arg(servers);
}

// Follows the same pattern as resourcesFound. A further language needs a branch in each of these
// functions as well as a column in the table, because the numbered sentences do not come from the
// table.
QString McpTexts::promptsFound(int prompts, int servers, const QString& locale)
{
    if (locale.startsWith(QLatin1String("fr")))
        return QStringLiteral("%1 invite(s) trouvée(s) sur %2 serveur(s)").arg(prompts).arg(servers);
    if (locale.startsWith(QLatin1String("ar")))
        return QStringLiteral("تم العثور على %1 مطالبة عبر %2 خادم").arg(prompts).arg(servers);
    return QStringLiteral("Found %1 prompt(s) across %2 server(s)").arg(prompts).arg(servers);
}

// Has a single placeholder, so only the number of servers is filled in: 3 with locale "en" gives
// "Loaded 3 bundled server(s) successfully!".
QString McpTexts::bundledLoaded(int count, const QString& locale)
{
    if (locale.startsWith(QLatin1String("fr")))
        return QStringLiteral("%1 serveur(s) intégré(s) chargé(s) avec succès!").arg(count);
    if (locale.startsWith(QLatin1String("ar")))
        return QStringLiteral("تم تحميل %1 خادم (خوادم) مدمجة بنجاح!").arg(count);
    return QStringLiteral("Loaded %1 bundled server(s) successfully!").arg(count);
}

// English only, with the plural ending added from two upwards: 1 gives "1 argument" and 3 gives "3
// arguments".
QString McpTexts::argumentCount(int count)
{
    return QString::number(count) + QStringLiteral(" argument") + (count > 1 ? QStringLiteral("s") : QString());
}

// The name is joined in exactly as given, between double quotes, and the question is in English
// for every locale.
QString McpTexts::deleteQuestion(const QString& name)
{
    return QStringLiteral("Are you sure you want to delete \"") + name + QStringLiteral("\"?");
}

}  // namespace zarn

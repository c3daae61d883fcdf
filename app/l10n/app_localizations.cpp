#include "l10n/app_localizations.h"

namespace zarn {

// The three tables. Keep the rows of each key together and in the same order in every table.

const QHash<QString, QString>& AppLocalizationsEn::table() const
{
    static const QHash<QString, QString> texts{
        {QStringLiteral("cancel"), QStringLiteral("Cancel")},
        {QStringLiteral("ok"), QStringLiteral("OK")},
        {QStringLiteral("retry"), QStringLiteral("Retry")},
        {QStringLiteral("clear"), QStringLiteral("Clear")},
        {QStringLiteral("settings"), QStringLiteral("Settings")},
        {QStringLiteral("arguments"), QStringLiteral("Arguments")},
        {QStringLiteral("aiSummary"), QStringLiteral("AI Summary")},
        {QStringLiteral("aiThinking"), QStringLiteral("AI is thinking...")},
        {QStringLiteral("stop"), QStringLiteral("Stop")},
    };
    return texts;
}

const QHash<QString, QString>& AppLocalizationsFr::table() const
{
    static const QHash<QString, QString> texts{
        {QStringLiteral("cancel"), QStringLiteral("Annuler")},
        {QStringLiteral("ok"), QStringLiteral("OK")},
        {QStringLiteral("retry"), QStringLiteral("Réessayer")},
        {QStringLiteral("clear"), QStringLiteral("Effacer")},
        {QStringLiteral("settings"), QStringLiteral("Paramètres")},
        {QStringLiteral("arguments"), QStringLiteral("Arguments")},
        {QStringLiteral("aiSummary"), QStringLiteral("Résumé IA")},
        {QStringLiteral("aiThinking"), QStringLiteral("L'IA réfléchit...")},
        {QStringLiteral("stop"), QStringLiteral("Arrêter")},
    };
    return texts;
}

const QHash<QString, QString>& AppLocalizationsAr::table() const
{
    static const QHash<QString, QString> texts{
        {QStringLiteral("cancel"), QStringLiteral("إلغاء")},
        {QStringLiteral("ok"), QStringLiteral("موافق")},
        {QStringLiteral("retry"), QStringLiteral("إعادة المحاولة")},
        {QStringLiteral("clear"), QStringLiteral("مسح")},
        {QStringLiteral("settings"), QStringLiteral("الإعدادات")},
        {QStringLiteral("arguments"), QStringLiteral("المعاملات")},
        {QStringLiteral("aiSummary"), QStringLiteral("ملخص الذكاء الاصطناعي")},
        {QStringLiteral("aiThinking"), QStringLiteral("الذكاء الاصطناعي يفكر...")},
        {QStringLiteral("stop"), QStringLiteral("إيقاف")},
    };
    return texts;
}

QString canonicalLanguageCode(const QString& localeName)
{
    QString code = localeName.section(QLatin1Char('_'), 0, 0).section(QLatin1Char('-'), 0, 0).toLower();
    // Deprecated language subtags and their preferred values (IANA language subtag registry).
    static const QHash<QString, QString> preferred{
        {QStringLiteral("in"), QStringLiteral("id")}, {QStringLiteral("iw"), QStringLiteral("he")},
        {QStringLiteral("ji"), QStringLiteral("yi")}, {QStringLiteral("jw"), QStringLiteral("jv")},
        {QStringLiteral("mo"), QStringLiteral("ro")}, {QStringLiteral("aam"), QStringLiteral("aas")},
        {QStringLiteral("adp"), QStringLiteral("dz")}, {QStringLiteral("aue"), QStringLiteral("ktz")},
        {QStringLiteral("ayx"), QStringLiteral("nun")}, {QStringLiteral("bjd"), QStringLiteral("drl")},
        {QStringLiteral("ccq"), QStringLiteral("rki")}, {QStringLiteral("cjr"), QStringLiteral("mom")},
        {QStringLiteral("cka"), QStringLiteral("cmr")}, {QStringLiteral("cmk"), QStringLiteral("xch")},
        {QStringLiteral("drh"), QStringLiteral("khk")}, {QStringLiteral("drw"), QStringLiteral("prs")},
        {QStringLiteral("gav"), QStringLiteral("dev")}, {QStringLiteral("hrr"), QStringLiteral("jal")},
        {QStringLiteral("ibi"), QStringLiteral("opa")}, {QStringLiteral("kgh"), QStringLiteral("kml")},
        {QStringLiteral("lcq"), QStringLiteral("ppr")}, {QStringLiteral("mst"), QStringLiteral("mry")},
        {QStringLiteral("myt"), QStringLiteral("mry")}, {QStringLiteral("sca"), QStringLiteral("hle")},
        {QStringLiteral("tie"), QStringLiteral("ras")}, {QStringLiteral("tkk"), QStringLiteral("twm")},
        {QStringLiteral("tlw"), QStringLiteral("weo")}, {QStringLiteral("tnf"), QStringLiteral("prs")},
        {QStringLiteral("ybd"), QStringLiteral("rki")}, {QStringLiteral("yma"), QStringLiteral("lrr")},
    };
    return preferred.value(code, code);
}

AppLocalizations& lookupAppLocalizations(const QString& localeName)
{
    static AppLocalizationsEn en;
    static AppLocalizationsFr fr;
    static AppLocalizationsAr ar;
    const QString code = canonicalLanguageCode(localeName);
    if (code == QLatin1String("ar"))
        return ar;
    if (code == QLatin1String("en"))
        return en;
    if (code == QLatin1String("fr"))
        return fr;
    throw UnsupportedLocaleError(
        QStringLiteral("AppLocalizations.delegate failed to load unsupported locale \"%1\". This is likely an issue "
                       "with the localizations generation tool. Please report it together with the localization "
                       "generator's configuration that was used.")
            .arg(localeName)
            .toStdString());
}

bool AppLocalizationsDelegate::isSupported(const QString& localeName)
{
    return supportedLocales().contains(canonicalLanguageCode(localeName));
}

AppLocalizations& AppLocalizationsDelegate::load(const QString& localeName) { return lookupAppLocalizations(localeName); }

QString AppLocalizationsDelegate::resolve(const QString& code)
{
    const QString language = canonicalLanguageCode(code);
    return supportedLocales().contains(language) ? language : supportedLocales().constFirst();
}

}  // namespace zarn

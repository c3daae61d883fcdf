#pragma once

#include <QHash>
#include <QLocale>
#include <QObject>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace zarn {

// The catalogue of the texts that localised screens show, one text per key. Three catalogues,
// English, French and Arabic, are the application's own tables; a catalogue holds no state.
//
// Adding a key: one Q_PROPERTY and getter here (a key whose text takes values is a Q_INVOKABLE
// taking them), and one row in each of the three tables in app_localizations.cpp. A test checks
// that the three tables hold the same keys.
class AppLocalizations : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString localeName READ localeName CONSTANT)
    Q_PROPERTY(QString cancel READ cancel CONSTANT)
    Q_PROPERTY(QString ok READ ok CONSTANT)
    Q_PROPERTY(QString retry READ retry CONSTANT)
    Q_PROPERTY(QString clear READ clear CONSTANT)
    Q_PROPERTY(QString settings READ settings CONSTANT)
    Q_PROPERTY(QString arguments READ arguments CONSTANT)
    Q_PROPERTY(QString aiSummary READ aiSummary CONSTANT)
    Q_PROPERTY(QString aiThinking READ aiThinking CONSTANT)
    Q_PROPERTY(QString stop READ stop CONSTANT)
public:
    // "en", "fr" or "ar".
    virtual QString localeName() const = 0;

    QString cancel() const { return text(QStringLiteral("cancel")); }
    QString ok() const { return text(QStringLiteral("ok")); }
    QString retry() const { return text(QStringLiteral("retry")); }
    QString clear() const { return text(QStringLiteral("clear")); }
    QString settings() const { return text(QStringLiteral("settings")); }
    QString arguments() const { return text(QStringLiteral("arguments")); }
    QString aiSummary() const { return text(QStringLiteral("aiSummary")); }
    QString aiThinking() const { return text(QStringLiteral("aiThinking")); }
    QString stop() const { return text(QStringLiteral("stop")); }

    // The text of a key; empty for a key the catalogue does not have.
    Q_INVOKABLE QString text(const QString& key) const { return table().value(key); }
    QStringList keys() const { return table().keys(); }

protected:
    using QObject::QObject;
    virtual const QHash<QString, QString>& table() const = 0;
};

class AppLocalizationsEn : public AppLocalizations {
    Q_OBJECT
public:
    QString localeName() const override { return QStringLiteral("en"); }

protected:
    const QHash<QString, QString>& table() const override;
};

class AppLocalizationsFr : public AppLocalizations {
    Q_OBJECT
public:
    QString localeName() const override { return QStringLiteral("fr"); }

protected:
    const QHash<QString, QString>& table() const override;
};

class AppLocalizationsAr : public AppLocalizations {
    Q_OBJECT
public:
    QString localeName() const override { return QStringLiteral("ar"); }

protected:
    const QHash<QString, QString>& table() const override;
};

// The lookup's error for a language without a catalogue: a programming error, never caught.
class UnsupportedLocaleError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// The catalogue's loader.
struct AppLocalizationsDelegate {
    // Supported locales in their order; the first is the fallback.
    static QStringList supportedLocales() { return {QStringLiteral("en"), QStringLiteral("ar"), QStringLiteral("fr")}; }
    static bool isSupported(const QString& localeName);
    // The catalogue of the locale's language (process-wide, never freed).
    static AppLocalizations& load(const QString& localeName);
    static bool shouldReload() { return false; }
    // A supported language code for any stored value: unsupported ones resolve to English.
    static QString resolve(const QString& code);
};

// The language code of a locale name ("fr_CA" gives "fr"), deprecated subtags replaced by their
// preferred values ("iw" gives "he").
QString canonicalLanguageCode(const QString& localeName);

// "ar", "en", "fr" give their catalogue; any other code throws UnsupportedLocaleError.
AppLocalizations& lookupAppLocalizations(const QString& localeName);

}  // namespace zarn

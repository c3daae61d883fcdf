#pragma once

#include "l10n/app_localizations.h"

#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QTranslator>
#include <memory>
#include <vector>

class QQmlEngine;

namespace zarn {

class LanguageNotifier;

// The application's localisation scope: follows `languageProvider`, resolves the stored code to a
// supported locale (English for anything else), and gives the QML side the catalogue of that
// locale (QML singleton `AppLocalizations`: `AppLocalizations.current.cancel`), its direction
// (right to left while Arabic is current) and Qt's own control texts in the same language.
class LocalizationScope : public QObject {
    Q_OBJECT
    Q_PROPERTY(zarn::AppLocalizations* current READ current NOTIFY localeChanged)
    Q_PROPERTY(QString localeName READ localeName NOTIFY localeChanged)
    Q_PROPERTY(QLocale locale READ locale NOTIFY localeChanged)
    Q_PROPERTY(bool rightToLeft READ rightToLeft NOTIFY localeChanged)
    Q_PROPERTY(Qt::LayoutDirection layoutDirection READ layoutDirection NOTIFY localeChanged)
    Q_PROPERTY(QStringList supportedLocales READ supportedLocales CONSTANT)
public:
    explicit LocalizationScope(LanguageNotifier* language, QObject* parent = nullptr);
    ~LocalizationScope() override;

    AppLocalizations* current() const { return m_current; }
    QString localeName() const { return m_current->localeName(); }
    QLocale locale() const { return QLocale(localeName()); }
    bool rightToLeft() const { return localeName() == QLatin1String("ar"); }
    Qt::LayoutDirection layoutDirection() const { return rightToLeft() ? Qt::RightToLeft : Qt::LeftToRight; }
    QStringList supportedLocales() const { return AppLocalizationsDelegate::supportedLocales(); }

    // Engines whose qsTr texts (Qt's own controls) are re-read on every change.
    void addEngine(QQmlEngine* engine);
    // Where Qt's translation catalogues are looked up (Qt's own folder by default).
    static QString qtTranslationsFolder();

Q_SIGNALS:
    void localeChanged();

private:
    void apply();
    void installQtTranslations(const QString& language);

    QPointer<LanguageNotifier> m_language;
    AppLocalizations* m_current = nullptr;
    std::vector<std::unique_ptr<QTranslator>> m_translators;
    QList<QPointer<QQmlEngine>> m_engines;
};

}  // namespace zarn

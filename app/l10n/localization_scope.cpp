/*
 * Keeps the loaded texts, Qt's own translators, the default QLocale and the layout direction in
 * step with the language notifier. The constructor sets them up once; later state changes go
 * through apply, which replaces them, emits localeChanged and then makes the registered QML
 * engines retranslate.
 */
#include "l10n/localization_scope.h"

#include "core/state/language_notifier.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QQmlEngine>

namespace zarn {

LocalizationScope::LocalizationScope(LanguageNotifier* language, QObject* parent)
    : QObject(parent), m_language(language)
{
    if (m_language)
        connect(m_language, &LanguageNotifier::stateChanged, this, &LocalizationScope::apply);
    m_current = &AppLocalizationsDelegate::load(AppLocalizationsDelegate::resolve(m_language ? m_language->state() : QString()));
    installQtTranslations(localeName());
    QLocale::setDefault(locale());
    QGuiApplication::setLayoutDirection(layoutDirection());
}

LocalizationScope::~LocalizationScope()
{
    for (auto& translator : m_translators)
        QCoreApplication::removeTranslator(translator.get());
}

void LocalizationScope::addEngine(QQmlEngine* engine)
{
    m_engines.append(engine);
}

QString LocalizationScope::qtTranslationsFolder()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

void LocalizationScope::apply()
{
    const QString resolved = AppLocalizationsDelegate::resolve(m_language ? m_language->state() : QString());
    // Different codes can resolve to one language, such as two without a catalogue that both
    // become English; nothing is reloaded then.
    if (resolved == localeName())
        return;
    m_current = &AppLocalizationsDelegate::load(resolved);
    installQtTranslations(resolved);
    QLocale::setDefault(locale());
    QGuiApplication::setLayoutDirection(layoutDirection());
    Q_EMIT localeChanged();
    // Runs last because retranslate re-evaluates bindings, which must find the new translators
    // installed.
    for (const auto& engine : std::as_const(m_engines))
        if (engine)
            engine->retranslate();
}

void LocalizationScope::installQtTranslations(const QString& language)
{
    // Left installed, the previous language would still answer for texts the new catalogues lack.
    for (auto& translator : m_translators)
        QCoreApplication::removeTranslator(translator.get());
    m_translators.clear();
    // Qt's source texts are already English.
    if (language == QLatin1String("en"))
        return;
    // Qt's own texts: dialog buttons, text-field menus, and the Quick controls.
    for (const char* catalogue : {"qtbase", "qtdeclarative"}) {
        auto translator = std::make_unique<QTranslator>();
        // For "de" this can find qtbase_de.qm; a catalogue that fails to load is dropped and the
        // loop goes on.
        if (translator->load(QLocale(language), QString::fromLatin1(catalogue), QStringLiteral("_"), qtTranslationsFolder())) {
            QCoreApplication::installTranslator(translator.get());
            m_translators.push_back(std::move(translator));
        }
    }
}

}  // namespace zarn

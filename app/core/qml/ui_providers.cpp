/*
 * Builds the theme, localisation and read-out objects of the UI and publishes them to QML engines
 * in two ways. Singleton types are registered once per process and find their object through
 * g_current, while the other entries are set as context properties on each exposed engine. The
 * engines are remembered, so that a read-out holder, debug-mode object or named entry set later
 * reaches them too. expose() may be called again for the same engine.
 */
#include "core/qml/ui_providers.h"

#include "core/router/app_router.h"
#include "core/theme/app_theme.h"
#include "features/chat/presentation/chat_qml_types.h"
#include "features/chat/presentation/models/read_out_holder.h"
#include "features/onboarding/presentation/onboarding_key_form.h"
#include "core/theme/theme_mode_notifier.h"
#include "core/state/language_notifier.h"
#include "l10n/localization_scope.h"
#include "platform/system_appearance.h"

#include <QPointer>
#include <QQmlContext>
#include <QQmlEngine>

namespace zarn {

namespace {

// The singleton callbacks capture nothing and read this when an engine asks. As a QPointer it
// turns null when the providers are destroyed, and singleton() then returns null instead of
// reaching into a dead object.
QPointer<UiProviders> g_current;

template <typename T>
QObject* singleton(T* (UiProviders::*getter)() const)
{
    if (!g_current)
        return nullptr;
    QObject* object = (g_current->*getter)();
    // The providers own it, not the engine.
    QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
    return object;
}

void registerTypesOnce()
{
    // Type registration is process-wide while expose() runs for every engine, so a static
    // initialiser runs the block on the first call only.
    static const bool registered = [] {
        const char* uri = "Zarn";
        qRegisterMetaType<ColorScheme>();
        qRegisterMetaType<TextStyle>();
        qRegisterMetaType<TextTheme>();
        qRegisterMetaType<BoxShadow>();
        qRegisterMetaType<BoxDecoration>();
        qRegisterMetaType<ThemeData>();
        qmlRegisterSingletonType<AppTheme>(uri, 1, 0, "AppTheme", [](QQmlEngine*, QJSEngine*) {
            return singleton(&UiProviders::theme);
        });
        // QML's name "AppLocalizations" stands for the scope object; the C++ class of that name is
        // registered below as "AppLocalizationsCatalogue", so the two do not collide.
        qmlRegisterSingletonType<LocalizationScope>(uri, 1, 0, "AppLocalizations", [](QQmlEngine*, QJSEngine*) {
            return singleton(&UiProviders::localization);
        });
        qmlRegisterUncreatableType<ThemeModeNotifier>(uri, 1, 0, "ThemeModeNotifier",
                                                      QStringLiteral("Use themeModeProvider"));
        qmlRegisterUncreatableType<LanguageNotifier>(uri, 1, 0, "LanguageNotifier",
                                                     QStringLiteral("Use languageProvider"));
        qmlRegisterUncreatableType<AppLocalizations>(uri, 1, 0, "AppLocalizationsCatalogue",
                                                     QStringLiteral("Use AppLocalizations.current"));
        registerChatQmlTypes(uri);
        qmlRegisterUncreatableType<AppRouter>(uri, 1, 0, "AppRouter", QStringLiteral("Use routerProvider"));
        qmlRegisterType<OnboardingKeyForm>(uri, 1, 0, "OnboardingKeyForm");
        return true;
    }();
    Q_UNUSED(registered)
}

}  // namespace

UiProviders::UiProviders(LanguageNotifier* language, std::unique_ptr<SystemAppearance> systemAppearance, QObject* parent)
    : QObject(parent), m_language(language)
{
    // Ownership moves from the unique_ptr to this object's child list. A null argument is
    // replaced, so the theme is given an appearance object either way.
    m_systemAppearance = systemAppearance ? systemAppearance.release() : new FixedSystemAppearance(false);
    m_systemAppearance->setParent(this);
    m_themeMode = new ThemeModeNotifier(this);
    // Built after the mode and the appearance because it takes both pointers.
    m_theme = new AppTheme(m_themeMode, m_systemAppearance, this);
    m_localization = new LocalizationScope(m_language, this);
    m_readOut = new ReadOutHolder(this);
}

void UiProviders::setReadOut(ReadOutHolder* holder)
{
    // A null holder is replaced by a new child of the providers, so QML does not see a null
    // "geminiTtsProvider". A holder passed in keeps its owner.
    m_readOut = holder ? holder : new ReadOutHolder(this);
    for (QQmlEngine* engine : std::as_const(m_engines))
        engine->rootContext()->setContextProperty(QStringLiteral("geminiTtsProvider"), m_readOut);
}

void UiProviders::setDebugMode(QObject* debugMode)
{
    m_debugMode = debugMode;
    for (QQmlEngine* engine : std::as_const(m_engines))
        engine->rootContext()->setContextProperty(QStringLiteral("debugModeProvider"), m_debugMode);
}

void UiProviders::setStateEntry(const QString& name, QObject* entry)
{
    // Kept for engines exposed later, as a QPointer: an entry destroyed in the meantime reaches
    // them as null.
    m_entries.insert(name, entry);
    for (QQmlEngine* engine : std::as_const(m_engines))
        engine->rootContext()->setContextProperty(name, entry);
}

UiProviders::~UiProviders() = default;

UiProviders* UiProviders::current() { return g_current; }

void UiProviders::expose(QQmlEngine* engine)
{
    g_current = this;
    registerTypesOnce();
    // The module "Zarn" sits at qrc:/Zarn.
    engine->addImportPath(QStringLiteral("qrc:/"));
    engine->rootContext()->setContextProperty(QStringLiteral("themeModeProvider"), m_themeMode);
    engine->rootContext()->setContextProperty(QStringLiteral("languageProvider"), m_language);
    engine->rootContext()->setContextProperty(QStringLiteral("geminiTtsProvider"), m_readOut);
    engine->rootContext()->setContextProperty(QStringLiteral("debugModeProvider"), m_debugMode);
    // Exposing an engine twice must not list it or connect to it twice. The removal on destruction
    // keeps the setters above from touching a dead engine.
    if (!m_engines.contains(engine)) {
        m_engines.append(engine);
        connect(engine, &QObject::destroyed, this, [this, engine] { m_engines.removeAll(engine); });
    }
    // Read at this moment: setRouter() only stores its pointer and does not update engines already
    // exposed.
    engine->rootContext()->setContextProperty(QStringLiteral("routerProvider"), m_router);
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        engine->rootContext()->setContextProperty(it.key(), it.value().data());
    m_localization->addEngine(engine);
}

}  // namespace zarn

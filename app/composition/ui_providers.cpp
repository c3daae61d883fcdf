/*
 * Connects the C++ state holders to the QML singletons through one slot per type, QmlInstance<T>.
 * The constructor builds the theme, localisation and debug mode objects and installs them; the
 * setters add holders owned elsewhere, and expose() installs the providers' own objects again and
 * prepares an engine. The setters therefore belong before the engine's first read. Slots that a
 * test may fill beforehand are checked first, and the screens' services go to the service locator
 * under the same rule.
 */
#include "composition/ui_providers.h"

#include "core/qml/qml_instance.h"
#include "core/router/app_router.h"
#include "core/services/service_locator.h"
#include "core/state/auth_state_notifier.h"
#include "core/state/debug_mode_notifier.h"
#include "core/state/language_notifier.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_mode_notifier.h"
#include "features/addons/presentation/addons_notifier.h"
#include "features/chat/presentation/chat_notifier.h"
#include "features/chat/presentation/gemini_tts_read_out.h"
#include "features/chat/presentation/markdown/code_highlighter.h"
#include "features/chat/presentation/send_key_mode_notifier.h"
#include "features/chat/presentation/summary_settings_notifier.h"
#include "features/chat/presentation/voice_input_notifier.h"
#include "features/home/presentation/state/connection_notifier.h"
#include "features/home/presentation/state/machine_facts_notifiers.h"
#include "features/mcp_management/presentation/multi_mcp_notifier.h"
#include "features/marketplace/presentation/marketplace_state.h"
#include "features/mcp_tester/presentation/mcp_tester_notifier.h"
#include "features/onboarding/presentation/onboarding_notifier.h"
#include "features/onboarding/presentation/sign_in_service.h"
#include "features/settings/presentation/api_key_notifier.h"
#include "features/settings/presentation/settings_page_services.h"
#include "features/settings/presentation/voice_notifier.h"
#include "features/team/presentation/employees_notifier.h"
#include "l10n/localization_scope.h"
#include "platform/system_appearance.h"

#include <QCoreApplication>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>

// The modules with C++ types are static plugins: importing them keeps their registrations linked.
Q_IMPORT_QML_PLUGIN(Zarn_UiPlugin)
Q_IMPORT_QML_PLUGIN(Zarn_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Zarn_OnboardingPlugin)
Q_IMPORT_QML_PLUGIN(Zarn_McpManagementPlugin)
Q_IMPORT_QML_PLUGIN(Zarn_McpTesterPlugin)
Q_IMPORT_QML_PLUGIN(Zarn_MarketplacePlugin)
Q_IMPORT_QML_PLUGIN(Zarn_AddonsPlugin)
Q_IMPORT_QML_PLUGIN(Zarn_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Zarn_ProjectsPlugin)
Q_IMPORT_QML_PLUGIN(Zarn_TeamPlugin)
Q_IMPORT_QML_PLUGIN(Zarn_DiagnosticsPlugin)
Q_IMPORT_QML_PLUGIN(Zarn_HomePlugin)

namespace zarn {

namespace {

// What the screens' own C++ types take from the registry, unless a test registered its own.
void registerScreenServices()
{
    // Runs on every install(), so at least twice once an engine is exposed; the isRegistered
    // checks make the later runs leave the existing entries alone.
    ServiceLocator& services = serviceLocator();
    if (!services.isRegistered<CodeHighlighter>()) {
        // Kept: its worker thread ends with the application object (the views that use it go first).
        services.registerLazy<CodeHighlighter>(
            [] {
                auto highlighter = std::make_unique<CodeHighlighter>();
                // The entry is kept at exit, so its destructor cannot be relied on to end the
                // worker; the application's destroyed signal calls stop() instead. The connection
                // is made only if an application object exists when the highlighter is first
                // looked up.
                if (QCoreApplication* application = QCoreApplication::instance())
                    QObject::connect(application, &QObject::destroyed, highlighter.get(), &CodeHighlighter::stop);
                return highlighter;
            },
            AtExit::Keep);
    }
    if (!services.isRegistered<SettingsPageServices>())
        services.registerLazy<SettingsPageServices>(
            [] { return std::make_unique<SettingsPageServices>(SettingsPageServices::fromServices()); });
}

}  // namespace

// The order matters: AppTheme takes the theme mode and the system appearance, so both come before
// it, and install() comes last because it hands out all of these objects. `language` must not be
// null, since its settings are read here for the debug mode holder.
UiProviders::UiProviders(LanguageNotifier* language, std::unique_ptr<SystemAppearance> systemAppearance, QObject* parent)
    : QObject(parent), m_language(language)
{
    // Without an appearance, a fixed one built with false stands in, so the theme always gets an
    // object. release() gives up the unique_ptr's ownership, and setParent() on the next line
    // passes it to this object.
    m_systemAppearance = systemAppearance ? systemAppearance.release() : new FixedSystemAppearance(false);
    m_systemAppearance->setParent(this);
    m_themeMode = new ThemeModeNotifier(this);
    m_theme = new AppTheme(m_themeMode, m_systemAppearance, this);
    m_localization = new LocalizationScope(m_language, this);
    m_debugMode = new DebugModeNotifier(m_language->settings(), this);
    install();
}

// Nothing is deleted by hand: the objects the constructor creates are QObject children and go with
// this one. The language holder and those passed to the setters are not made children here.
UiProviders::~UiProviders() = default;

// Called by the constructor and again by every expose(). The first five slots are set each time,
// so the providers exposed last supply them; the tester, marketplace and add-ons slots are filled
// only while empty.
void UiProviders::install()
{
    QmlInstance<ThemeModeNotifier>::install(m_themeMode);
    QmlInstance<LanguageNotifier>::install(m_language);
    QmlInstance<AppTheme>::install(m_theme);
    QmlInstance<LocalizationScope>::install(m_localization);
    QmlInstance<DebugModeNotifier>::install(m_debugMode);
    // The application's tester, unless a test installed its own.
    if (!QmlInstance<McpTesterNotifier>::installed())
        QmlInstance<McpTesterNotifier>::install(&mcpTesterProvider());
    // The application's marketplace, unless a test installed its own.
    if (!QmlInstance<MarketplaceState>::installed())
        QmlInstance<MarketplaceState>::install(&marketplaceProvider());
    // The application's add-ons holder, unless a test installed its own.
    if (!QmlInstance<AddonsNotifier>::installed())
        QmlInstance<AddonsNotifier>::install(&addonsProvider());
    // Built at the first read of their singletons, unless a test installed its own.
    QmlInstance<SystemInfoNotifier>::installEntry(systemInfoProvider);
    QmlInstance<SystemResourcesNotifier>::installEntry(systemResourcesProvider);
    QmlInstance<ConnectionNotifier>::installEntry(connectionProvider);
    QmlInstance<AuthStateNotifier>::installEntry(authStateProvider);
    QmlInstance<EmployeesNotifier>::installEntry(employeesProvider);
    QmlInstance<VoiceNotifier>::installEntry(voiceProvider);
    QmlInstance<ApiKeyNotifier>::installEntry(apiKeyProvider);
    registerScreenServices();
}

// Kept only in its slot, with no member here; install() does not touch that slot, so a later
// expose() leaves the holder in place. The other setters work the same way, except setDebugMode().
void UiProviders::setReadOut(GeminiTtsReadOut* readOut) { QmlInstance<GeminiTtsReadOut>::install(readOut); }

void UiProviders::setRouter(AppRouter* router) { QmlInstance<AppRouter>::install(router); }
void UiProviders::setDebugMode(DebugModeNotifier* debugMode)
{
    // The member has to change along with the slot: expose() runs install() again, which would
    // otherwise put the constructor's holder back. A null argument creates a new holder as a child
    // of this object, while one passed in keeps its owner.
    m_debugMode = debugMode ? debugMode : new DebugModeNotifier(m_language->settings(), this);
    QmlInstance<DebugModeNotifier>::install(m_debugMode);
}
void UiProviders::setChat(ChatNotifier* chat) { QmlInstance<ChatNotifier>::install(chat); }
void UiProviders::setSendKeyMode(SendKeyModeNotifier* sendKeyMode)
{
    QmlInstance<SendKeyModeNotifier>::install(sendKeyMode);
}
void UiProviders::setVoiceInput(VoiceInputNotifier* voiceInput) { QmlInstance<VoiceInputNotifier>::install(voiceInput); }

void UiProviders::setOnboarding(OnboardingNotifier* onboarding, SignInService* signIn)
{
    QmlInstance<OnboardingNotifier>::install(onboarding);
    QmlInstance<SignInService>::install(signIn);
}

void UiProviders::setMcpServers(MultiMcpNotifier* servers) { QmlInstance<MultiMcpNotifier>::install(servers); }

void UiProviders::setSummarySettings(SummarySettingsNotifier* settings)
{
    QmlInstance<SummarySettingsNotifier>::install(settings);
}

void UiProviders::expose(QQmlEngine* engine)
{
    // Repeated here because other providers may have been built since the constructor ran and put
    // their own objects in the shared slots.
    install();
    // The modules sit under qrc:/Zarn.
    engine->addImportPath(QStringLiteral("qrc:/"));
    // The localisation scope learns of each engine separately, so an engine that never passes
    // through expose() is not added to it here.
    m_localization->addEngine(engine);
}

}  // namespace zarn

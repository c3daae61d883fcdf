#pragma once

#include <QList>
#include <QObject>
#include <memory>

class QQmlEngine;

namespace zarn {

class AppRouter;
class AppTheme;
class ChatNotifier;
class DebugModeNotifier;
class LanguageNotifier;
class LocalizationScope;
class GeminiTtsReadOut;
class MultiMcpNotifier;
class OnboardingNotifier;
class SignInService;
class SendKeyModeNotifier;
class SummarySettingsNotifier;
class SystemAppearance;
class ThemeModeNotifier;
class VoiceInputNotifier;

// What the QML modules' singletons hand out, gathered by whoever creates a QML engine (the app's
// entry, the Qt Quick tests' set-up with their fakes).
//
// The types themselves are registered declaratively in each module (Zarn.Ui, Zarn.Chat, ...); their
// singletons (`AppTheme`, `AppLocalizations`, `ThemeModeProvider`, `LanguageProvider`,
// `RouterProvider`, `DebugModeProvider`, `ChatProvider`, `GeminiTtsProvider`, `SendKeyModeProvider`,
// `VoiceInputProvider`) return the object installed in QmlInstance<T>. These providers own the theme
// mode, the theme and the localisation scope, install them and every object set here, register the
// registry entries of the screens' own C++ types (the code highlighter, the settings pages' services)
// unless a test registered its own, and prepare an engine (`expose`): the import path of the modules
// and the localisation's retranslation.
class UiProviders : public QObject {
    Q_OBJECT
public:
    // `language` is the process-wide `languageProvider()` in the application; it is not owned.
    UiProviders(LanguageNotifier* language, std::unique_ptr<SystemAppearance> systemAppearance,
                QObject* parent = nullptr);
    ~UiProviders() override;

    ThemeModeNotifier* themeMode() const { return m_themeMode; }
    LanguageNotifier* language() const { return m_language; }
    AppTheme* theme() const { return m_theme; }
    LocalizationScope* localization() const { return m_localization; }
    SystemAppearance* systemAppearance() const { return m_systemAppearance; }
    // The speech engine's read-out holder that the bubbles observe; not owned.
    void setReadOut(GeminiTtsReadOut* readOut);

    // The state holders QML reads as singletons; not owned. Set before an engine first reads them.
    void setRouter(AppRouter* router);
    // Without one, a holder of the providers' own over the language's settings.
    void setDebugMode(DebugModeNotifier* debugMode);
    void setChat(ChatNotifier* chat);
    void setSendKeyMode(SendKeyModeNotifier* sendKeyMode);
    void setVoiceInput(VoiceInputNotifier* voiceInput);
    // The onboarding wizard's holder and its browser sign-in (which also opens its outside pages).
    void setOnboarding(OnboardingNotifier* onboarding, SignInService* signIn);
    // The MCP servers screen's state holder.
    void setMcpServers(MultiMcpNotifier* servers);
    // The live summary settings holder (the summary page, the chat and the read-outs share it).
    void setSummarySettings(SummarySettingsNotifier* settings);

    // Installs these providers' objects as the ones every QML engine of the process sees, and
    // prepares `engine`.
    void expose(QQmlEngine* engine);

private:
    void install();

    SystemAppearance* m_systemAppearance;
    ThemeModeNotifier* m_themeMode;
    LanguageNotifier* m_language;
    AppTheme* m_theme;
    LocalizationScope* m_localization;
    DebugModeNotifier* m_debugMode;
};

}  // namespace zarn

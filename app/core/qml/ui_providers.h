#pragma once

#include <QObject>
#include <memory>

class QQmlEngine;

namespace zarn {

class AppTheme;
class GeminiTtsNotifier;
class LanguageNotifier;
class LocalizationScope;
class SystemAppearance;
class ThemeModeNotifier;

// The UI's process-wide state entries and what the QML side reaches of the C++ core.
//
// How C++ reaches QML: the C++ logic lives in zarn_core, which loads no QML; the QML module "Zarn"
// (QML files and fonts) lives in the static library zarn_qml. Whoever creates a QML engine (the
// app's entry and the Qt Quick tests' set-up) builds one UiProviders and calls `expose(engine)`.
// That registers, under the module URI "Zarn" 1.0:
//   - singletons `AppTheme` (theme in force, animated colours, decoration helpers) and
//     `AppLocalizations` (the localisation scope: `current` catalogue, `rightToLeft`, ...);
//   - uncreatable types `ThemeModeNotifier` (for its Mode enum) and `LanguageNotifier`;
// and sets the context properties `themeModeProvider`, `languageProvider` and `geminiTtsProvider`
// (the named state entries; the read-out holder's `state` is a `GeminiTtsState` gadget, its
// operations `startSpeak`, `startSmartRead`, `stop`, `toggleTalkMode`). QML files of the module need `import Zarn` to see these types.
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
    // The read-out holder QML binds to; the process-wide `geminiTtsProvider()` unless set (tests
    // give one over a fake player). Not owned.
    GeminiTtsNotifier* geminiTts() const;
    void setGeminiTts(GeminiTtsNotifier* notifier) { m_geminiTts = notifier; }

    // Makes these providers the ones every QML engine of the process sees, and prepares `engine`.
    void expose(QQmlEngine* engine);

    // The providers that QML sees (the last exposed).
    static UiProviders* current();

private:
    SystemAppearance* m_systemAppearance;
    ThemeModeNotifier* m_themeMode;
    LanguageNotifier* m_language;
    AppTheme* m_theme;
    LocalizationScope* m_localization;
    GeminiTtsNotifier* m_geminiTts = nullptr;
};

}  // namespace zarn

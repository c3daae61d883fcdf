#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QObject>
#include <memory>

class QQmlEngine;

namespace zarn {

class AppRouter;
class AppTheme;
class ReadOutHolder;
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
//   - uncreatable `AppRouter`, creatable `OnboardingKeyForm`;
// and sets the context properties `themeModeProvider`, `languageProvider` and `routerProvider`
// (the named state entries; `routerProvider` is null until setRouter). QML files of the module need
// `import Zarn` to see these types.
// The chat views add: creatable `MarkdownBlockModel`, `CodeBlockController`, `LinkTapController`,
// `MessageListModel` and `ReadOutHolder` (its TtsState enum; tests create fakes), the singleton
// `ChatViewHelpers`, and the context properties `geminiTtsProvider` (the read-out holder, see
// setReadOut) and `debugModeProvider` (see setDebugMode; absent means debug mode off).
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
    // The read-out holder the bubbles observe; without one, a quiet holder of the providers' own.
    ReadOutHolder* readOut() const { return m_readOut; }
    void setReadOut(ReadOutHolder* holder);
    // The debug-mode entry (an object with a bool `state`); not owned.
    void setDebugMode(QObject* debugMode);
    // Any further named state entry QML reads as a context property ("chatProvider",
    // "sendKeyModeProvider", "voiceInputProvider", ...); not owned. Null removes it from view.
    void setStateEntry(const QString& name, QObject* entry);
    QObject* stateEntry(const QString& name) const { return m_entries.value(name); }
    AppRouter* router() const { return m_router; }
    // The router that QML sees as `routerProvider` (not owned); set before expose().
    void setRouter(AppRouter* router) { m_router = router; }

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
    ReadOutHolder* m_readOut;
    QObject* m_debugMode = nullptr;
    QList<QQmlEngine*> m_engines;
    QHash<QString, QPointer<QObject>> m_entries;
    AppRouter* m_router = nullptr;
};

}  // namespace zarn

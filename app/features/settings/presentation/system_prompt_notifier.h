#pragma once

#include "core/state/async_value.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace zarn {

class LoggerService;
class SettingsService;

struct SystemPromptEntity {
    QString content;
    bool isCustom = false;
    bool isActive = false;
    std::optional<QDateTime> lastModified;
    std::optional<QString> name;
    std::optional<QString> description;

    bool operator==(const SystemPromptEntity&) const = default;

    // The pieces of `content` split at every run of white space (an empty content counts 1;
    // leading or trailing white space adds an empty piece).
    int wordCount() const;
};

// The system prompt page's state holder, owned by the page (each visit loads afresh): the prompt in
// effect (the stored custom one when switched on, else the shipped default), the switch, and the
// operations that store them. Operations never throw; failures become the error state. The page
// learns from `finished` whether an operation succeeded.
class SystemPromptNotifier : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY hasErrorChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
    Q_PROPERTY(bool hasValue READ hasValue NOTIFY hasValueChanged)
    Q_PROPERTY(QString content READ content NOTIFY contentChanged)
    Q_PROPERTY(bool isCustom READ isCustom NOTIFY isCustomChanged)
    Q_PROPERTY(bool isActive READ isActive NOTIFY isActiveChanged)
    Q_PROPERTY(int wordCount READ wordCount NOTIFY wordCountChanged)
    Q_PROPERTY(int characterCount READ characterCount NOTIFY characterCountChanged)

public:
    // The shipped default prompt, the same asset the chat sends.
    static constexpr const char* kDefaultAsset = ":/assets/prompts/default.system.prompt.md";

    // Uses the process-wide settings service and logger; starts loading.
    explicit SystemPromptNotifier(QObject* parent = nullptr);
    SystemPromptNotifier(SettingsService& settings, LoggerService& logger, QObject* parent = nullptr);

    // Tests: read the default prompt from another file (empty: the asset).
    static void setDefaultAssetOverride(const QString& path);

    const AsyncValue<SystemPromptEntity>& state() const { return m_state; }

    // Each resolves to whether it succeeded (the state shows the failure otherwise).
    QCoro::Task<bool> updatePrompt(QString text);
    QCoro::Task<bool> toggleCustomPrompt(bool value);
    QCoro::Task<bool> resetToDefault();
    QCoro::Task<> reload();

    // For QML, started without waiting; each ends with `finished`. `save` trims the text first and
    // refuses a blank one with `refused` (nothing is stored).
    Q_INVOKABLE void save(const QString& text);
    Q_INVOKABLE void toggle(bool value);
    Q_INVOKABLE void reset();
    Q_INVOKABLE void retry();

    bool loading() const { return m_state.isLoading(); }
    bool hasError() const { return m_state.hasError(); }
    QString errorText() const { return m_state.errorMessage(); }
    bool hasValue() const { return m_state.hasValue(); }
    QString content() const { return m_state.hasValue() ? m_state.value()->content : QString(); }
    bool isCustom() const { return m_state.hasValue() && m_state.value()->isCustom; }
    bool isActive() const { return m_state.hasValue() && m_state.value()->isActive; }
    int wordCount() const { return m_state.hasValue() ? m_state.value()->wordCount() : 0; }
    int characterCount() const { return static_cast<int>(content().size()); }

Q_SIGNALS:
    void stateChanged();
    void loadingChanged();
    void hasErrorChanged();
    void errorTextChanged();
    void hasValueChanged();
    void contentChanged();
    void isCustomChanged();
    void isActiveChanged();
    void wordCountChanged();
    void characterCountChanged();
    // `operation`: "save", "toggle" or "reset".
    void finished(const QString& operation, bool succeeded);
    void refused();

private:
    QCoro::Task<SystemPromptEntity> loadSystemPrompt();
    QCoro::Task<> runLoad();
    void setState(AsyncValue<SystemPromptEntity> next);

    SettingsService& m_settings;
    LoggerService& m_logger;
    AsyncValue<SystemPromptEntity> m_state = AsyncValue<SystemPromptEntity>::loading();
};

}  // namespace zarn

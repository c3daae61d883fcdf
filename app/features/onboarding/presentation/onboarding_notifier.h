#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

namespace zarn {

class SecureStorageService;
class LoggerService;

// The first-start wizard's state: the step shown, the keys as typed so far, and the completion.
struct OnboardingState {
    int currentStep = 0;  // 0 language, 1 theme, 2 backend key, 3 model key
    std::optional<QString> zarnApiKey;
    std::optional<QString> geminiApiKey;
    bool isInitializingMcp = false;
    std::optional<QString> validationError;
    bool isComplete = false;

    // Fields to change; a field left out keeps its value, except `validationError`, which is
    // cleared unless given. A key given as none keeps the old key.
    struct Changes {
        std::optional<int> currentStep;
        std::optional<QString> zarnApiKey;
        std::optional<QString> geminiApiKey;
        std::optional<bool> isInitializingMcp;
        std::optional<QString> validationError;
        std::optional<bool> isComplete;
    };
    OnboardingState copyWith(const Changes& changes) const;

    bool operator==(const OnboardingState&) const = default;
};

// The state holder of the onboarding wizard (QML singleton `OnboardingProvider`). It stores each key
// in the secure store when its step is confirmed, and the completion prepares the shipped MCP
// servers again with the new keys.
class OnboardingNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(int currentStep READ currentStep NOTIFY currentStepChanged)
    Q_PROPERTY(QString zarnApiKey READ zarnApiKeyText NOTIFY zarnApiKeyChanged)
    Q_PROPERTY(QString geminiApiKey READ geminiApiKeyText NOTIFY geminiApiKeyChanged)
    Q_PROPERTY(bool isInitializingMcp READ isInitializingMcp NOTIFY isInitializingMcpChanged)
    Q_PROPERTY(QString validationError READ validationErrorText NOTIFY validationErrorChanged)
    Q_PROPERTY(bool isComplete READ isComplete NOTIFY isCompleteChanged)
public:
    struct Dependencies {
        SecureStorageService* secureStorage = nullptr;
        LoggerService* logger = nullptr;
        // Prepares the shipped MCP servers with the keys now stored and connects them; throws on
        // failure.
        std::function<QCoro::Task<>()> reinitializeServers;
    };
    explicit OnboardingNotifier(Dependencies dependencies, QObject* parent = nullptr);

    static constexpr int kLastStep = 3;
    static inline const QString kZarnKeyRequired = QStringLiteral("ZARN API key is required");
    static inline const QString kGeminiKeyRequired = QStringLiteral("Gemini API key is required");
    static inline const QString kZarnKeySaveFailed = QStringLiteral("Failed to save ZARN API key");
    static inline const QString kGeminiKeySaveFailed = QStringLiteral("Failed to save Gemini API key");
    static inline const QString kServersWarning =
        QStringLiteral("Warning: MCP servers failed to initialize. You can retry from Settings.");

    const OnboardingState& state() const { return m_state; }
    int currentStep() const { return m_state.currentStep; }
    QString zarnApiKeyText() const { return m_state.zarnApiKey.value_or(QString()); }
    QString geminiApiKeyText() const { return m_state.geminiApiKey.value_or(QString()); }
    bool isInitializingMcp() const { return m_state.isInitializingMcp; }
    QString validationErrorText() const { return m_state.validationError.value_or(QString()); }
    bool isComplete() const { return m_state.isComplete; }

    Q_INVOKABLE void nextStep();
    Q_INVOKABLE void previousStep();
    Q_INVOKABLE void setZarnApiKey(const QString& key);
    Q_INVOKABLE void setGeminiApiKey(const QString& key);

    QCoro::Task<bool> saveZarnKey();
    QCoro::Task<bool> saveGeminiKey();
    QCoro::Task<bool> completeOnboarding();
    QCoro::Task<bool> initializeMcpServers();

Q_SIGNALS:
    void stateChanged();
    void currentStepChanged();
    void zarnApiKeyChanged();
    void geminiApiKeyChanged();
    void isInitializingMcpChanged();
    void validationErrorChanged();
    void isCompleteChanged();

private:
    void update(const OnboardingState::Changes& changes);
    QCoro::Task<bool> saveKey(bool zarn);

    Dependencies m_deps;
    OnboardingState m_state;
};

}  // namespace zarn

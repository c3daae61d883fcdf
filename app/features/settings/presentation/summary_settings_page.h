#pragma once

#include "core/state/property_changes.h"
#include "features/chat/domain/entities/summary_settings_entity.h"
#include "summary_dialect_model.h"
#include "summary_option_model.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <deque>
#include <functional>
#include <optional>

namespace zarn {

class SummarySettingsNotifier;

// What the summary settings page sees of the live summary settings holder (the one the chat and the
// read-outs follow): its value field by field, and the page's changes. Changes run one after
// another, each built from the holder's latest value when it runs, so quick successive changes never
// overwrite each other. While summaries are off, every change but the master switch, the custom
// prompt editor's save and the reset is ignored.
class SummarySettingsPage : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY hasErrorChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
    Q_PROPERTY(bool hasValue READ hasValue NOTIFY hasValueChanged)
    Q_PROPERTY(bool showSummaries READ showSummaries NOTIFY showSummariesChanged)
    Q_PROPERTY(bool autoGenerateEnabled READ autoGenerateEnabled NOTIFY autoGenerateEnabledChanged)
    Q_PROPERTY(bool smartReadIntegration READ smartReadIntegration NOTIFY smartReadIntegrationChanged)
    Q_PROPERTY(bool showInChatHistory READ showInChatHistory NOTIFY showInChatHistoryChanged)
    Q_PROPERTY(bool allowManualGeneration READ allowManualGeneration NOTIFY allowManualGenerationChanged)
    Q_PROPERTY(int style READ style NOTIFY styleChanged)
    Q_PROPERTY(int length READ length NOTIFY lengthChanged)
    Q_PROPERTY(QString selectedDialectId READ selectedDialectId NOTIFY selectedDialectIdChanged)
    Q_PROPERTY(QString customSummaryPrompt READ customSummaryPrompt NOTIFY customSummaryPromptChanged)
    Q_PROPERTY(bool hasCustomPrompt READ hasCustomPrompt NOTIFY hasCustomPromptChanged)
    Q_PROPERTY(zarn::SummaryDialectModel* builtInDialects READ builtInDialects CONSTANT)
    Q_PROPERTY(zarn::SummaryDialectModel* customDialects READ customDialects CONSTANT)
    Q_PROPERTY(zarn::SummaryOptionModel* styles READ styles CONSTANT)
    Q_PROPERTY(zarn::SummaryOptionModel* lengths READ lengths CONSTANT)

public:
    // The installed live holder (the application's), else one of the page's own.
    explicit SummarySettingsPage(QObject* parent = nullptr);
    explicit SummarySettingsPage(SummarySettingsNotifier* holder, QObject* parent = nullptr);
    ~SummarySettingsPage() override;

    SummarySettingsNotifier* holder() const;

    // A switch ("showSummaries", "autoGenerateEnabled", "smartReadIntegration", "showInChatHistory",
    // "allowManualGeneration").
    Q_INVOKABLE void setSwitch(const QString& field, bool value);
    Q_INVOKABLE void setStyle(int index);
    Q_INVOKABLE void setLength(int index);
    Q_INVOKABLE void selectDialect(const QString& id);
    // Ends with `dialectSaved(added, ok, name)`. Optional texts that are blank are absent; on edit an
    // emptied optional text clears the old one.
    Q_INVOKABLE void addDialect(const QString& name, const QString& promptTemplate, const QString& description,
                                const QString& scriptHint, const QString& culturalContext);
    Q_INVOKABLE void editDialect(const QString& id, const QString& name, const QString& promptTemplate,
                                 const QString& description, const QString& scriptHint, const QString& culturalContext);
    // Ends with `dialectDeleted(ok, name)`.
    Q_INVOKABLE void deleteDialect(const QString& id, const QString& name);
    // Trims; a blank text clears the custom prompt. Answers whether a prompt was kept.
    Q_INVOKABLE bool saveCustomPrompt(const QString& text);
    Q_INVOKABLE void resetToDefaults();
    Q_INVOKABLE void retry();

    // Resolves once every queued change has run (tests).
    QCoro::Task<> settled();

    bool loading() const;
    bool hasError() const;
    QString errorText() const;
    bool hasValue() const;
    bool showSummaries() const { return value().showSummaries; }
    bool autoGenerateEnabled() const { return value().autoGenerateEnabled; }
    bool smartReadIntegration() const { return value().smartReadIntegration; }
    bool showInChatHistory() const { return value().showInChatHistory; }
    bool allowManualGeneration() const { return value().allowManualGeneration; }
    int style() const { return static_cast<int>(value().style); }
    int length() const { return static_cast<int>(value().length); }
    QString selectedDialectId() const { return value().selectedDialectId; }
    QString customSummaryPrompt() const { return value().customSummaryPrompt.value_or(QString()); }
    bool hasCustomPrompt() const { return value().customSummaryPrompt.has_value() && !value().customSummaryPrompt->isEmpty(); }
    SummaryDialectModel* builtInDialects() const { return m_builtInDialects; }
    SummaryDialectModel* customDialects() const { return m_customDialects; }
    SummaryOptionModel* styles() const { return m_styles; }
    SummaryOptionModel* lengths() const { return m_lengths; }

Q_SIGNALS:
    void stateChanged();
    void loadingChanged();
    void hasErrorChanged();
    void errorTextChanged();
    void hasValueChanged();
    void showSummariesChanged();
    void autoGenerateEnabledChanged();
    void smartReadIntegrationChanged();
    void showInChatHistoryChanged();
    void allowManualGenerationChanged();
    void styleChanged();
    void lengthChanged();
    void selectedDialectIdChanged();
    void customSummaryPromptChanged();
    void hasCustomPromptChanged();
    void dialectSaved(bool added, bool succeeded, const QString& name);
    void dialectDeleted(bool succeeded, const QString& name);

private:
    using Change = std::function<QCoro::Task<>()>;
    void enqueue(Change change);
    QCoro::Task<> drain();
    // A settings change applied to the holder's latest value, ignored while summaries are off unless
    // `always`.
    void changeSettings(std::function<void(SummarySettingsEntity&)> change, bool always = false);
    SummarySettingsEntity value() const;

    QPointer<SummarySettingsNotifier> m_holder;
    // The properties as last signalled.
    std::optional<PropertyChanges> m_shown;
    SummaryDialectModel* m_builtInDialects;
    SummaryDialectModel* m_customDialects;
    SummaryOptionModel* m_styles;
    SummaryOptionModel* m_lengths;
    std::deque<Change> m_changes;
    bool m_running = false;
};

}  // namespace zarn

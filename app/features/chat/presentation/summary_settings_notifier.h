#pragma once

#include "core/state/async_value.h"
#include "core/state/state_notifier.h"
#include "features/chat/domain/entities/summary_settings_entity.h"

#include <QCoroTask>
#include <QObject>
#include <optional>

namespace zarn {

class LoggerService;
class StorageService;

// Keeps the summary settings in the preferences store and publishes them as one asynchronous value.
// The entry is owned by whoever observes it (summarySettingsNotifierProvider is disposed when
// unobserved): creating a holder starts a load from the store.
class SummarySettingsNotifier : public StateNotifier<AsyncValue<SummarySettingsEntity>> {
    Q_OBJECT
public:
    static constexpr const char* kShowSummaries = "summary_show_summaries";
    static constexpr const char* kAutoGenerate = "summary_auto_generate";
    static constexpr const char* kSmartRead = "summary_smart_read";
    static constexpr const char* kCustomPrompt = "summary_custom_prompt";
    static constexpr const char* kStyle = "summary_style";
    static constexpr const char* kLength = "summary_length";
    static constexpr const char* kShowInChat = "summary_show_in_chat";
    static constexpr const char* kAllowManual = "summary_allow_manual";
    static constexpr const char* kSelectedDialectId = "summary_selected_dialect_id";
    static constexpr const char* kCustomDialects = "summary_custom_dialects";

    // Uses the process-wide store and logger when none are given.
    explicit SummarySettingsNotifier(QObject* parent = nullptr);
    SummarySettingsNotifier(StorageService& storage, LoggerService& logger, QObject* parent = nullptr);

    // The current settings once loaded; throws the failure when the entry holds an error.
    QCoro::Task<SummarySettingsEntity> future();
    // Loads afresh from the store (the settings page's Retry); the entry shows loading meanwhile,
    // keeping the value it had.
    QCoro::Task<> reload();

    QCoro::Task<> updateSettings(SummarySettingsEntity settings);
    // Throws std::invalid_argument "Dialect name and prompt cannot be empty".
    QCoro::Task<> addCustomDialect(QString name, QString promptTemplate, std::optional<QString> description = {},
                                   std::optional<QString> scriptHint = {}, std::optional<QString> culturalContext = {});
    QCoro::Task<> updateCustomDialect(SummaryDialect dialect);
    QCoro::Task<> deleteCustomDialect(QString id);
    QCoro::Task<> selectDialect(QString id);
    QCoro::Task<> resetToDefaults();

    // The load on its own: never fails (the defaults on any failure); may remove an unreadable
    // "summary_custom_dialects".
    static QCoro::Task<SummarySettingsEntity> loadSummarySettings(StorageService& storage, LoggerService& logger);

private:
    QCoro::Task<> runLoad();
    static QString resolveSelectedId(const QString& id, const QList<SummaryDialect>& customDialects);

    StorageService& m_storage;
    LoggerService& m_logger;
    quint64 m_loadGeneration = 0;
};

}  // namespace zarn

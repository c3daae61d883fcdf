#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace zarn {

class LoggerService;
class NativeUpdater;

class UpdateStatusNames {
    Q_GADGET
public:
    enum class UpdateStatus { idle, error };
    Q_ENUM(UpdateStatus)
};
using UpdateStatus = UpdateStatusNames::UpdateStatus;

// "UpdateStatus." followed by the value's name.
QString updateStatusText(UpdateStatus status);

struct UpdateState {
    Q_GADGET
    Q_PROPERTY(zarn::UpdateStatus status MEMBER status)
public:
    UpdateStatus status = UpdateStatus::idle;
    bool operator==(const UpdateState&) const = default;
};

// Connects the application to the platform's auto-updater: at start it points the updater at the
// backend's appcast feed, sets the interval of its scheduled checks and, when the settings ask for
// it, starts one silent check. A failed manual check is published on updateState.
class UpdateService : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        std::function<QString()> backendUrl;  // the settings' backend address
        std::function<int()> intervalSeconds;  // the settings' scheduled check interval
        std::function<bool()> checkOnStartup;  // the settings' "auto_update_on_startup"
        std::function<QCoro::Task<std::optional<QString>>()> backendApiKey;  // from the secure store
        std::shared_ptr<NativeUpdater> updater;
        LoggerService* logger = nullptr;  // the process-wide logger when not given
    };

    explicit UpdateService(Dependencies dependencies, QObject* parent = nullptr);
    ~UpdateService() override;
    // Wired to the settings, the secure store and this platform's updater.

    // The feed: the backend address without one final "/", "/api/updates/appcast.xml?os=windows",
    // and "&x-api-key=" with the percent-encoded key when one is stored.
    static QString feedUrl(const QString& backendUrl, const std::optional<QString>& apiKey);
    // The same with the key's value shown as "***", for the log.
    static QString maskedFeedUrl(const QString& feedUrl);

    // Does its work once per process; later calls return at once. Never throws.
    QCoro::Task<> init();
    bool isInitialized() const { return m_initialized; }
    // Asks the updater to check now. Never throws; a failure that is not silent publishes an error.
    // The failure's words for a person (none when the check ran), also published when not silent.
    QCoro::Task<std::optional<QString>> checkForUpdates(bool silent = false);

Q_SIGNALS:
    void updateState(const zarn::UpdateState& state);

private:
    LoggerService& logger() const;

    Dependencies m_dependencies;
    bool m_initialized = false;
};

}  // namespace zarn

Q_DECLARE_METATYPE(zarn::UpdateState)

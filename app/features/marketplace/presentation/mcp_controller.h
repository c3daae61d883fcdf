#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>

namespace zarn {

class McpInstallerService;
class McpMarketplaceService;
class McpRegistryService;

// Lets one marketplace operation (its work and the reload after it) run at a time.
class McpOperationGate : public QObject {
    Q_OBJECT
public:
    bool busy = false;
Q_SIGNALS:
    void released();
};

// Runs installs and uninstalls and, after each, has the installed list read again and the MCP servers
// reloaded. Its state is the outcome: idle (data), loading, or the failure's text. Operations never
// raise; they queue behind each other, so a reload never overlaps the next folder change.
class McpController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The marketplace's controller comes from MarketplaceProvider")
    Q_PROPERTY(zarn::McpController::Status status READ state NOTIFY stateChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
public:
    enum class Status { Data, Loading, Error };
    Q_ENUM(Status)

    struct Dependencies {
        std::function<McpInstallerService&()> installer;
        std::function<McpRegistryService&()> registry;
        std::function<McpMarketplaceService&()> marketplace;
        // Makes the installed list be read again.
        std::function<void()> invalidateInstalled;
    };

    explicit McpController(Dependencies dependencies, QObject* parent = nullptr);
    ~McpController() override;

    QCoro::Task<> installPackage(QString archivePath);
    // Downloads the catalogue's archive (checked against `declaredSize` when given) and installs it;
    // the archive's manifest must carry `id`. The download is removed afterwards.
    QCoro::Task<> installPackageFromUrl(QString id, QString url, std::optional<qint64> declaredSize = {});
    QCoro::Task<> uninstallPackage(QString id);

    // For QML: the uninstall, not awaited.
    Q_INVOKABLE void startUninstall(const QString& id);

    Status state() const { return m_status; }
    // The state's name ("data", "loading", "error"), for checks and logs.
    QString status() const;
    bool isLoading() const { return m_status == Status::Loading; }
    // The failure as shown after "Error: ".
    QString errorText() const { return m_error; }

Q_SIGNALS:
    void stateChanged();
    // What the marketplace screen's listener shows: "Error: …" (red) or "Operation successful".
    void notice(const QString& text, bool isError);

private:
    QCoro::Task<> begin();
    QCoro::Task<> afterWork();
    void finish(std::exception_ptr failure);
    void publish(Status status, QString error);

    Dependencies m_dependencies;
    Status m_status = Status::Data;
    QString m_error;
    int m_pending = 0;
    std::unique_ptr<McpOperationGate> m_gate;
};

}  // namespace zarn

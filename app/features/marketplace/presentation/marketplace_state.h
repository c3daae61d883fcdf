#pragma once

#include "core/models/mcp_marketplace_records.h"
#include "marketplace_models.h"
#include "mcp_controller.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>
#include <deque>
#include <functional>

namespace zarn {

class FilePicker;

// The marketplace's process-wide state: the services it reaches (built on first use), the search text,
// the installed servers (read once, then again after each operation) and the controller. QML reads it
// as the singleton MarketplaceProvider; the screens' own holders (package list, details) work on the
// one installed for QML (QmlInstance).
class MarketplaceState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString searchQuery READ searchQuery NOTIFY searchQueryChanged)
    Q_PROPERTY(zarn::McpController* controller READ controller CONSTANT)
    Q_PROPERTY(zarn::InstalledServerModel* installedServers READ installedServers CONSTANT)
    // The list keeps its rows while loading again.
    Q_PROPERTY(zarn::MarketplaceState::Status installedStatus READ installedStatus NOTIFY installedChanged)
    Q_PROPERTY(QString installedError READ installedError NOTIFY installedChanged)
    Q_PROPERTY(int installedCount READ installedCount NOTIFY installedChanged)
public:
    enum Status { Loading, Data, Error };
    Q_ENUM(Status)

    struct Dependencies {
        std::function<McpMarketplaceService&()> marketplace;
        std::function<McpInstallerService&()> installer;
        std::function<McpRegistryService&()> registry;
        std::function<FilePicker&()> filePicker;
    };

    explicit MarketplaceState(Dependencies dependencies, QObject* parent = nullptr);
    ~MarketplaceState() override;

    McpMarketplaceService& marketplace() const { return m_dependencies.marketplace(); }
    McpController* controller() { return &m_controller; }
    QString searchQuery() const { return m_searchQuery; }
    // Stores the search text; the package lists watching it search again.
    Q_INVOKABLE void setSearchQuery(const QString& query);

    InstalledServerModel* installedServers() { return &m_installed; }
    Status installedStatus() const { return m_installedStatus; }
    QString installedError() const { return m_installedError; }
    int installedCount() const { return m_installed.rowCount(); }
    // The first call reads the installed servers; later calls keep what was read.
    Q_INVOKABLE void watchInstalled();
    // Reads them again now (after an operation).
    void invalidateInstalled();

    // "Install from File": the platform's picker for one ".mcp" or ".zip" file, then the install.
    QCoro::Task<> installFromFile();
    Q_INVOKABLE void startInstallFromFile();

Q_SIGNALS:
    void searchQueryChanged();
    void installedChanged();
    // A transient message for the marketplace screen (the controller's notices come through here too).
    void snackBarRequested(const QString& text, bool isError, int durationMs);

private:
    QCoro::Task<> loadInstalled();

    Dependencies m_dependencies;
    McpController m_controller;
    QString m_searchQuery;
    InstalledServerModel m_installed;
    Status m_installedStatus = Loading;
    QString m_installedError;
    bool m_installedRead = false;
    quint64 m_installedGeneration = 0;
};

// The Browse tab's package list: the catalogue's search for the marketplace's search text, searched
// again whenever the text changes; the newest search wins. Owned by the screen that shows it.
class PackageListHolder : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(zarn::PackageListHolder::Status status READ status NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(zarn::MarketplacePackageModel* packages READ packages CONSTANT)
public:
    enum Status { Loading, Data, Error };
    Q_ENUM(Status)

    // Over the marketplace installed for QML, or the one given (tests).
    explicit PackageListHolder(QObject* parent = nullptr);
    void setMarketplace(MarketplaceState* marketplace);
    void classBegin() override {}
    void componentComplete() override;
    Status status() const { return m_status; }
    QString errorText() const { return m_error; }
    int count() const { return m_packages.rowCount(); }
    MarketplacePackageModel* packages() { return &m_packages; }

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> load();

    QPointer<MarketplaceState> m_marketplace;
    QMetaObject::Connection m_queryConnection;
    MarketplacePackageModel m_packages;
    Status m_status = Loading;
    QString m_error;
    quint64 m_generation = 0;
};

// One package's details for its screen, and its "Install Server" action.
class PackageDetailsHolder : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString packageId READ packageId WRITE setPackageId NOTIFY packageIdChanged)
    Q_PROPERTY(zarn::PackageDetailsHolder::Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
    Q_PROPERTY(QString name READ name NOTIFY nameChanged)
    Q_PROPERTY(QString author READ author NOTIFY authorChanged)
    Q_PROPERTY(QString description READ description NOTIFY descriptionChanged)
    Q_PROPERTY(QString version READ version NOTIFY versionChanged)
    Q_PROPERTY(QString iconUrl READ iconUrl NOTIFY iconUrlChanged)
    Q_PROPERTY(bool isVerified READ isVerified NOTIFY isVerifiedChanged)
    Q_PROPERTY(QString ratingText READ ratingText NOTIFY ratingTextChanged)
    Q_PROPERTY(QString downloadCount READ downloadCount NOTIFY downloadCountChanged)
    Q_PROPERTY(QString readme READ readme NOTIFY readmeChanged)
public:
    enum Status { Loading, Data, Error };
    Q_ENUM(Status)

    // Over the marketplace installed for QML.
    explicit PackageDetailsHolder(QObject* parent = nullptr);
    void classBegin() override {}
    void componentComplete() override;
    QString packageId() const { return m_packageId; }
    void setPackageId(const QString& id);
    Status status() const { return m_status; }
    QString errorText() const { return m_error; }
    QString name() const { return m_details ? m_details->package.name : QString(); }
    QString author() const { return m_details ? m_details->package.author : QString(); }
    QString description() const { return m_details ? m_details->package.description : QString(); }
    QString version() const { return m_details ? m_details->package.version : QString(); }
    QString iconUrl() const { return m_details ? marketplace_text::iconUrl(m_details->package.iconUrl) : QString(); }
    bool isVerified() const { return m_details && m_details->package.isVerified; }
    QString ratingText() const { return m_details ? marketplace_text::rating(m_details->package.rating) : QString(); }
    QString downloadCount() const { return m_details ? QString::number(m_details->package.downloadCount) : QString(); }
    QString readme() const { return m_details ? m_details->readme : QString(); }

    // "Install Server": refused without a download address; otherwise the controller installs it from
    // the catalogue, and "Installation started..." follows once that has returned.
    QCoro::Task<> install();
    Q_INVOKABLE void startInstall();

Q_SIGNALS:
    void packageIdChanged();
    void statusChanged();
    void errorTextChanged();
    void nameChanged();
    void authorChanged();
    void descriptionChanged();
    void versionChanged();
    void iconUrlChanged();
    void isVerifiedChanged();
    void ratingTextChanged();
    void downloadCountChanged();
    void readmeChanged();

private:
    QCoro::Task<> load();

    QPointer<MarketplaceState> m_marketplace;
    QString m_packageId;
    std::optional<MarketplacePackageDetails> m_details;
    Status m_status = Loading;
    QString m_error;
    quint64 m_generation = 0;
    bool m_complete = false;
};

// Shows transient messages one after another, each for its time, like a snack-bar queue.
class SnackBarQueue : public QObject {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit SnackBarQueue(QObject* parent = nullptr);
    Q_INVOKABLE void enqueue(const QString& text, bool isError, int durationMs);

Q_SIGNALS:
    // Show this message now, for that long.
    void showRequested(const QString& text, bool isError, int durationMs);

private:
    void next();

    struct Message {
        QString text;
        bool isError = false;
        int durationMs = 4000;
    };
    std::deque<Message> m_waiting;
    QTimer m_timer;
};

// The `mcpControllerProvider` and the marketplace's other process-wide entries, over the service
// registry's services.
MarketplaceState& marketplaceProvider();

}  // namespace zarn

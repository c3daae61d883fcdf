/*
 * Connects the marketplace's services to its screens through one shared state and small per-screen
 * holders. A changed search text signals the package lists to search again, and a finished
 * controller operation leads back here to read the installed servers again. Each load takes a new
 * generation number before it waits and drops its result if a later load has started meanwhile.
 * Holders find the shared state when their QML component completes, and messages reach the screen
 * through the state's snack-bar signal.
 */
#include "marketplace_state.h"

#include "core/errors/exceptions.h"
#include "core/logging/logger_service.h"
#include "core/models/backend_reply.h"
#include "core/qml/qml_instance.h"
#include "core/services/mcp_installer_service.h"
#include "core/services/mcp_marketplace_service.h"
#include "core/services/mcp_registry_service.h"
#include "core/services/service_locator.h"
#include "core/state/property_changes.h"
#include "core/utils/fire_and_forget.h"
#include "platform/file_picker.h"

namespace zarn {

namespace {

constexpr int kSnackBarMs = 4000;

}  // namespace

// m_dependencies is declared before m_controller and so is initialised first; the controller's
// functions are copied from it, not from the moved-from parameter. The callback is only stored
// during construction, when m_installed does not exist yet.
MarketplaceState::MarketplaceState(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_dependencies(std::move(dependencies)),
      m_controller(McpController::Dependencies{m_dependencies.installer, m_dependencies.registry, m_dependencies.marketplace,
                                               [this] { invalidateInstalled(); }},
                   this)
{
    connect(&m_controller, &McpController::notice, this,
            [this](const QString& text, bool isError) { Q_EMIT snackBarRequested(text, isError, kSnackBarMs); });
}

MarketplaceState::~MarketplaceState() = default;

void MarketplaceState::setSearchQuery(const QString& query)
{
    // Submitting the same text again searches again, as a fresh submission does.
    m_searchQuery = query;
    // Emitted after the text is stored, because the package lists read searchQuery() when they
    // react.
    Q_EMIT searchQueryChanged();
}

void MarketplaceState::watchInstalled()
{
    if (m_installedRead)
        return;
    // Set before the read starts, so a second call during loading starts no second read. It stays
    // set after a failed read too; from then on only invalidateInstalled() reads again.
    m_installedRead = true;
    fireAndForget(loadInstalled());
}

void MarketplaceState::invalidateInstalled()
{
    m_installedRead = true;
    fireAndForget(loadInstalled());
}

// If a first read holds generation 1 and an invalidation starts generation 2, the first finds 1 !=
// 2 on its return and leaves without touching rows, status or error, which belong to the second. A
// failed read keeps the previous rows.
QCoro::Task<> MarketplaceState::loadInstalled()
{
    const quint64 generation = ++m_installedGeneration;
    m_installedStatus = Loading;
    m_installedError.clear();
    Q_EMIT installedChanged();
    std::vector<McpServerDefinition> servers;
    QString error;
    try {
        servers = co_await m_dependencies.registry().getAllServers();
    } catch (...) {
        error = backend_reply::errorText(std::current_exception());
    }
    if (generation != m_installedGeneration)
        co_return;
    if (error.isEmpty()) {
        m_installed.setServers(std::move(servers));
        m_installedStatus = Data;
    } else {
        m_installedStatus = Error;
        m_installedError = error;
    }
    Q_EMIT installedChanged();
}

QCoro::Task<> MarketplaceState::installFromFile()
{
    std::optional<QString> path;
    try {
        const QStringList extensions{QStringLiteral("mcp"), QStringLiteral("zip")};
        path = co_await m_dependencies.filePicker().pickFile(QStringLiteral("Install from File"), extensions);
    } catch (...) {
        Q_EMIT snackBarRequested(QStringLiteral("Installation failed: ") + backend_reply::errorText(std::current_exception()), true, kSnackBarMs);
        co_return;
    }
    // No path means that nothing was picked, which ends quietly; a picker that throws is reported
    // above.
    if (!path)
        co_return;
    Q_EMIT snackBarRequested(QStringLiteral("Installing package..."), false, kSnackBarMs);
    // Needs no try block: the controller turns failures into a notice, which the constructor
    // forwards as a snack bar.
    co_await m_controller.installPackage(*path);
}

void MarketplaceState::startInstallFromFile() { fireAndForget(installFromFile()); }

PackageListHolder::PackageListHolder(QObject* parent) : QObject(parent) {}

void PackageListHolder::componentComplete() { setMarketplace(QmlInstance<MarketplaceState>::handedOut()); }

void PackageListHolder::setMarketplace(MarketplaceState* marketplace)
{
    if (m_marketplace == marketplace)
        return;
    // The old connection goes first, so a replaced marketplace can't start searches here.
    // Disconnecting a connection that was never made does nothing.
    disconnect(m_queryConnection);
    m_marketplace = marketplace;
    if (!marketplace)
        return;
    m_queryConnection = connect(marketplace, &MarketplaceState::searchQueryChanged, this, [this] { fireAndForget(load()); });
    // The signal reports later changes only, so the first search is started by hand.
    fireAndForget(load());
}

QCoro::Task<> PackageListHolder::load()
{
    // These guards live in the coroutine's frame and stay readable if the holder is destroyed
    // during the wait. Members may be read only after self has been checked.
    QPointer<PackageListHolder> self(this);
    QPointer<MarketplaceState> marketplace = m_marketplace;
    if (!marketplace)
        co_return;
    const quint64 generation = ++m_generation;
    m_status = Loading;
    m_error.clear();
    Q_EMIT changed();
    std::vector<MarketplacePackage> packages;
    QString error;
    try {
        packages = co_await marketplace->marketplace().searchPackages(marketplace->searchQuery());
    } catch (...) {
        error = backend_reply::errorText(std::current_exception());
    }
    // Gone with its screen, or a newer search took over.
    if (!self || generation != m_generation)
        co_return;
    if (error.isEmpty()) {
        m_packages.setPackages(std::move(packages));
        m_status = Data;
    } else {
        m_status = Error;
        m_error = error;
    }
    Q_EMIT changed();
}

PackageDetailsHolder::PackageDetailsHolder(QObject* parent) : QObject(parent) {}

// An id assigned while QML builds the component is only stored; this single load picks it up once
// the marketplace is known.
void PackageDetailsHolder::componentComplete()
{
    m_complete = true;
    m_marketplace = QmlInstance<MarketplaceState>::handedOut();
    fireAndForget(load());
}

void PackageDetailsHolder::setPackageId(const QString& id)
{
    if (m_packageId == id)
        return;
    m_packageId = id;
    Q_EMIT packageIdChanged();
    if (m_complete)
        fireAndForget(load());
}

QCoro::Task<> PackageDetailsHolder::load()
{
    QPointer<PackageDetailsHolder> self(this);
    QPointer<MarketplaceState> marketplace = m_marketplace;
    if (!marketplace || m_packageId.isEmpty())
        co_return;
    const quint64 generation = ++m_generation;
    // Built before the fields change and told to emit after they have; keep that order, here and
    // for the second one below.
    const PropertyChanges loading(*this);
    m_status = Loading;
    m_error.clear();
    // Unlike the package list, old content is dropped at once: the getters return empty values
    // while loading, and install() does nothing without details.
    m_details.reset();
    loading.emitChanged(*this);
    std::optional<MarketplacePackageDetails> details;
    QString error;
    try {
        details = co_await marketplace->marketplace().getPackageDetails(m_packageId);
    } catch (...) {
        error = backend_reply::errorText(std::current_exception());
    }
    if (!self || generation != m_generation)
        co_return;
    const PropertyChanges loaded(*this);
    // Success is judged by the details being present, not by an empty error text.
    if (details) {
        m_details = std::move(details);
        m_status = Data;
    } else {
        m_status = Error;
        m_error = error;
    }
    loaded.emitChanged(*this);
}

QCoro::Task<> PackageDetailsHolder::install()
{
    QPointer<MarketplaceState> marketplace = m_marketplace;
    if (!marketplace || !m_details)
        co_return;
    if (m_details->downloadUrl.isEmpty()) {
        Q_EMIT marketplace->snackBarRequested(QStringLiteral("Error: No download URL available"), true, kSnackBarMs);
        co_return;
    }
    // Copied so that nothing after the wait touches this holder, which may be gone by then or
    // showing another package.
    const MarketplacePackageDetails details = *m_details;
    // A size of zero or less counts as undeclared and is passed as no value.
    const std::optional<qint64> size = details.size > 0 ? std::optional<qint64>(details.size) : std::nullopt;
    co_await marketplace->controller()->installPackageFromUrl(details.package.id, details.downloadUrl, size);
    // The marketplace screen beneath reports success or failure; this only says the work was handed over.
    if (marketplace)
        Q_EMIT marketplace->snackBarRequested(QStringLiteral("Installation started..."), false, kSnackBarMs);
}

void PackageDetailsHolder::startInstall() { fireAndForget(install()); }

// The running timer doubles as the busy mark: while it is active a message is on show and new ones
// wait.
SnackBarQueue::SnackBarQueue(QObject* parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &SnackBarQueue::next);
}

void SnackBarQueue::enqueue(const QString& text, bool isError, int durationMs)
{
    m_waiting.push_back({text, isError, durationMs > 0 ? durationMs : kSnackBarMs});
    if (!m_timer.isActive())
        next();
}

// Two 4000 ms messages queued together appear at 0 and 4200 ms. With nothing waiting the timer
// stays stopped, so the next enqueue() shows its message at once.
void SnackBarQueue::next()
{
    if (m_waiting.empty())
        return;
    // Copied, since pop_front() destroys the element.
    const Message message = m_waiting.front();
    m_waiting.pop_front();
    Q_EMIT showRequested(message.text, message.isError, message.durationMs);
    // A short gap after each message, for its fade.
    m_timer.start(message.durationMs + 200);
}

MarketplaceState& marketplaceProvider()
{
    // Declared before the state, so it is destroyed after it. The services are looked up at each
    // use, not when the state is built.
    static PortalFilePicker picker;
    static MarketplaceState state(MarketplaceState::Dependencies{
        [] () -> McpMarketplaceService& { return serviceLocator().get<McpMarketplaceService>(); },
        [] () -> McpInstallerService& { return serviceLocator().get<McpInstallerService>(); },
        [] () -> McpRegistryService& { return serviceLocator().get<McpRegistryService>(); },
        [] () -> FilePicker& { return picker; },
    });
    return state;
}

}  // namespace zarn

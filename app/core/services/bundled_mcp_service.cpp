/*
 * Keeps the list of MCP servers that come with the application, prepares their files on the first
 * run and turns the list into configuration entries for the MCP service. loadServerList fills
 * m_servers, which the name queries, the preparation and getAllDefaultConfigs read.
 * initializeBundledServer copies files once and records that in a stored flag.
 * reinitializeWithNewKeys clears the flag, prepares again, merges the fresh entries with the
 * user's own servers, loads the result and connects in the background. The search for Node.js is
 * cached, as it starts processes.
 */
#include "bundled_mcp_service.h"

#include "../app_paths.h"
#include "../logging/logger_service.h"
#include "../mcp/mcp_server_registry.h"
#include "../utils/fire_and_forget.h"
#include "../../platform/linux_process_runner.h"
#include "core/services/service_locator.h"
#include "multi_mcp_service.h"
#include "secure_storage_service.h"
#include "settings_service.h"
#include "storage_service.h"

#include <QCoreApplication>
#include <algorithm>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTimer>

namespace zarn {

namespace {

// QDir::filePath returns an absolute name unchanged and ignores the folder, so callers must pass
// relative names.
QString joined(const QString& folder, const QString& name) { return QDir(folder).filePath(name); }

Json listEntry(const char* name, bool enabled)
{
    Json entry = Json::object();
    entry["name"] = name;
    entry["enabled"] = enabled;
    return entry;
}

// The last resort when no list file gives a list. The remote server is not in it; loadServerList
// puts that entry in front.
std::vector<Json> defaultList()
{
    return {listEntry("zarn", false), listEntry("zarn-local-system", true), listEntry("zarn-thinking", true),
            listEntry("zarn-memory", false), listEntry("zarn-time", false)};
}

Json remoteListEntry(const char* description)
{
    Json entry = Json::object();
    entry["name"] = BundledMcpService::kRemoteServerName;
    entry["displayName"] = "ZARN (Remote)";
    entry["description"] = description;
    entry["enabled"] = true;
    entry["isBundled"] = true;
    return entry;
}

// None for a missing name or one that is not a text. Callers skip such entries instead of failing.
std::optional<QString> entryName(const Json& entry)
{
    const auto it = entry.find("name");
    if (it == entry.end() || !it->is_string())
        return std::nullopt;
    return fromStd(it->get<std::string>());
}

// Only a JSON true counts as on; a missing value, 1 or the text "true" reads as off.
bool entryEnabled(const Json& entry)
{
    const auto it = entry.find("enabled");
    return it != entry.end() && it->is_boolean() && it->get<bool>();
}

// Built-in servers have an entry point in the registry, so they need no bundle file on disk and
// the file checks pass over them.
bool isBuiltIn(const QString& name) { return mcp::McpServerRegistry::hasEntryPoint(name); }

// The list's "servers" member: none when it is missing or null; a failure when it is no list of objects.
std::optional<std::vector<Json>> serversOf(const Json& document)
{
    if (!document.is_object())
        throw std::runtime_error("the list file is not a JSON object");
    const auto it = document.find("servers");
    if (it == document.end() || it->is_null())
        return std::nullopt;
    if (!it->is_array())
        throw std::runtime_error("\"servers\" is not a list");
    std::vector<Json> servers;
    // One element of the wrong type rejects the whole list, so a half-read list is never used.
    for (const Json& item : *it) {
        if (!item.is_object())
            throw std::runtime_error("an element of \"servers\" is not an object");
        servers.push_back(item);
    }
    return servers;
}

Json parseFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()).toStdString());
    return Json::parse(file.readAll().toStdString());
}

// Works on its own copy for the log, so the document that is loaded later keeps its values.
// Anything without the expected shape comes back unchanged.
Json masked(Json document)
{
    if (!document.is_object() || !document.contains("servers") || !document["servers"].is_object())
        return document;
    for (auto& [id, entry] : document["servers"].items()) {
        if (!entry.is_object() || !entry.contains("headers") || !entry["headers"].is_object())
            continue;
        // Header names are compared without regard to case, as HTTP treats them, because a user's
        // own server entry may spell the name differently.
        for (auto& [name, value] : entry["headers"].items())
            if (QString::fromStdString(name).compare(QLatin1String("X-API-KEY"), Qt::CaseInsensitive) == 0)
                value = "***";
    }
    return document;
}

}  // namespace

BundledMcpService::Platform BundledMcpService::Platform::machine()
{
    Platform platform;
#ifdef Q_OS_WIN
    platform.windows = true;
#endif
    // Callables left empty here get their defaults in the constructor.
    platform.processRunners = [] { return std::make_unique<LinuxProcessRunner>(); };
    return platform;
}

BundledMcpService::BundledMcpService(LoggerService& logger, StorageService& storage, SecureStorageService& secureStorage,
                                     Platform platform)
    : m_logger(logger), m_storage(storage), m_secureStorage(secureStorage), m_platform(std::move(platform))
{
    // Each callable is filled in only when it is empty, so a caller can replace one and keep the
    // others. The rest of the class calls them without checking.
    if (!m_platform.fileExists)
        m_platform.fileExists = [](const QString& path) { return QFileInfo::exists(path); };
    if (!m_platform.environmentVariable)
        m_platform.environmentVariable = [](const QString& name) -> std::optional<QString> {
            // Tells an unset variable from one set to an empty text, which qEnvironmentVariable
            // alone would return alike.
            if (!qEnvironmentVariableIsSet(name.toLocal8Bit().constData()))
                return std::nullopt;
            return qEnvironmentVariable(name.toLocal8Bit().constData());
        };
    if (!m_platform.processRunners)
        m_platform.processRunners = [] { return std::make_unique<LinuxProcessRunner>(); };
}

bool BundledMcpService::exists(const QString& path) const { return m_platform.fileExists(path); }

// The folder for files written at run time: the prepared servers and the copy of the list. An
// empty platform value means the application's data folder.
QString BundledMcpService::supportFolder() const
{
    return m_platform.supportFolder.isEmpty() ? AppPaths::dataFolder() : m_platform.supportFolder;
}

QString BundledMcpService::programFolder() const
{
    return m_platform.programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : m_platform.programFolder;
}

// Looked up at each use and not in the constructor, so the MCP service may be registered after
// this object is built.
MultiMcpService& BundledMcpService::mcp() const { return m_platform.mcp ? *m_platform.mcp : serviceLocator().get<MultiMcpService>(); }

SettingsService& BundledMcpService::settings() const
{
    return m_platform.settings ? *m_platform.settings : serviceLocator().get<SettingsService>();
}

// The name becomes a folder and a file name, so it must stay a single path part. "../x" is refused
// for its slash and its dots, "C:x" for its colon, and "a..b" is refused as well although it names
// no parent folder.
bool BundledMcpService::isSafeServerName(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
           && !name.contains(QStringLiteral("..")) && !name.contains(QLatin1Char(':')) && !name.contains(QChar(0));
}

// ---------------------------------------------------------------------------------------------------
// The server list

std::optional<std::vector<Json>> BundledMcpService::readListFile(const QString& path, bool* failed)
{
    *failed = false;
    // The caller has to tell two kinds of "none" apart: a missing file or member leaves *failed
    // false and the search goes on, while a broken file sets it and ends the search.
    if (!exists(path))
        return std::nullopt;
    try {
        return serversOf(parseFile(path));
    } catch (const std::exception& e) {
        *failed = true;
        m_logger.error(QStringLiteral("Failed to load bundled servers config"), QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

// The support folder's list comes first, then the program folder's, then the packaged one. A
// broken file in the support folder does not lead to the next place but straight to defaultList,
// while a broken one in the program folder is skipped.
void BundledMcpService::loadServerList()
{
    const QString listPath = QStringLiteral("mcp_servers/") + QLatin1String(kListFileName);
    bool failed = false;
    std::optional<std::vector<Json>> loaded = readListFile(joined(supportFolder(), listPath), &failed);
    if (!loaded && !failed) {
        // Any failure of the program folder's file is passed over.
        try {
            const QString path = joined(programFolder(), listPath);
            if (exists(path))
                loaded = serversOf(parseFile(path));
        } catch (...) {
        }
        if (!loaded) {
            try {
                loaded = serversOf(parseFile(joined(m_platform.assetFolder, listPath)));
                // A packaged file without "servers" keeps the list already in memory. On a first
                // load that list is empty, and the remote entry added below becomes the only one.
                if (!loaded)
                    loaded = m_servers;
            } catch (const std::exception& e) {
                failed = true;
                m_logger.error(QStringLiteral("Failed to load bundled servers config"), QString::fromUtf8(e.what()));
            }
        }
    }
    if (failed || !loaded)
        loaded = defaultList();
    m_servers = std::move(*loaded);

    bool hasRemote = false;
    // The remote server is switched on whatever the file says, and only the first entry of that
    // name is touched.
    for (Json& entry : m_servers) {
        if (entryName(entry) == QLatin1String(kRemoteServerName)) {
            entry["enabled"] = true;
            hasRemote = true;
            break;
        }
    }
    // After this the list has at least one entry, which is why the other methods can take an empty
    // m_servers to mean "not loaded yet".
    if (!hasRemote)
        m_servers.insert(m_servers.begin(), remoteListEntry("Remote ZARN MCP server (Fallback)"));
}

// Includes disabled servers and does not load the list, so the result is empty before the first
// load.
QStringList BundledMcpService::getBundledServerNames() const
{
    QStringList names;
    for (const Json& entry : m_servers)
        if (const auto name = entryName(entry))
            names << *name;
    return names;
}

QCoro::Task<QStringList> BundledMcpService::getEnabledBundledServerNames()
{
    if (m_servers.empty())
        loadServerList();
    QStringList names;
    for (const Json& entry : m_servers)
        if (const auto name = entryName(entry); name && entryEnabled(entry))
            names << *name;
    co_return names;
}

QCoro::Task<bool> BundledMcpService::isBundledServerEnabled(QString name)
{
    if (m_servers.empty())
        loadServerList();
    // The first entry of that name decides; an unknown name counts as disabled.
    for (const Json& entry : m_servers)
        if (entryName(entry) == name)
            co_return entryEnabled(entry);
    co_return false;
}

// ---------------------------------------------------------------------------------------------------
// Node.js

QCoro::Task<std::optional<ProcessResult>> BundledMcpService::runBounded(ProcessRequest request)
{
    // The runner is declared before the timer and so destroyed after it; the timer can therefore
    // not fire into a runner that is gone.
    std::unique_ptr<ProcessRunner> runner = m_platform.processRunners();
    ProcessRunner* raw = runner.get();
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, [raw] { raw->killAll(); });
    bound.start(m_platform.processTimeoutMs);
    std::optional<ProcessResult> result;
    // A program that cannot be run is an ordinary answer here: any exception becomes "none", which
    // callers treat like a nonzero exit code.
    try {
        result = co_await raw->run(std::move(request));
    } catch (...) {
    }
    co_return result;
}

QCoro::Task<QString> BundledMcpService::getNodeCommand()
{
    if (m_nodeCommand)
        co_return QString(*m_nodeCommand);  // a copy: QCoro moves from a returned lvalue

    // A Node.js in the program folder is preferred to any installed on the machine.
    const QString embedded = joined(programFolder(), m_platform.windows ? QStringLiteral("nodejs/node.exe")
                                                                        : QStringLiteral("nodejs/node"));
    bool embeddedFound = false;
    // The file check can be supplied from outside and may throw; that counts as "not found" and
    // the search goes on.
    try {
        embeddedFound = exists(embedded);
    } catch (const std::exception& e) {
        m_logger.debug(QStringLiteral("Error checking for embedded Node.js: ") + QString::fromUtf8(e.what()));
    }
    if (embeddedFound) {
        m_logger.info(QStringLiteral("Found embedded Node.js at: ") + embedded);
        m_logger.info(QStringLiteral("✅ Using embedded Node.js: ") + embedded);
        m_nodeCommand = embedded;
        co_return embedded;
    }

    m_logger.info(QStringLiteral("Embedded Node.js not found, checking system installation..."));
    QString command = QStringLiteral("node");
    if (m_platform.windows) {
        ProcessRequest where;
        where.program = QStringLiteral("where");
        where.arguments = {QStringLiteral("node")};
        const std::optional<ProcessResult> found = co_await runBounded(std::move(where));
        // Exit code 0 means the search path knows "node", so the plain command is kept. Only
        // otherwise are the usual folders tried, in the order listed.
        if (!found || found->exitCode != 0) {
            // An unset USERNAME leaves out only the folder of the user's own npm.
            QStringList candidates{QStringLiteral("C:\\Program Files\\nodejs\\node.exe"),
                                   QStringLiteral("C:\\Program Files (x86)\\nodejs\\node.exe")};
            const std::optional<QString> user = m_platform.environmentVariable(QStringLiteral("USERNAME"));
            // The user name becomes part of a path, so it has to pass the same test as a server
            // name.
            if (user && !user->isEmpty() && isSafeServerName(*user))
                candidates << QStringLiteral("C:\\Users\\") + *user + QStringLiteral("\\AppData\\Roaming\\npm\\node.exe");
            candidates << QStringLiteral("C:\\Program Files\\nvm\\nodejs\\node.exe");
            // The first existing file wins. If there is none, the command stays "node", and
            // isNodeAvailable finds out by running it.
            for (const QString& candidate : std::as_const(candidates)) {
                if (exists(candidate)) {
                    command = candidate;
                    break;
                }
            }
        }
    }
    // Elsewhere the search path decides which "node" runs.
    m_nodeCommand = command;
    co_return command;
}

QCoro::Task<bool> BundledMcpService::isNodeAvailable()
{
    // Once found, Node.js stays found for the life of the process: one run serves every later question.
    if (m_nodeVersion)
        co_return true;
    ProcessRequest request;
    request.program = co_await getNodeCommand();
    request.arguments = {QStringLiteral("--version")};
    // A failed run is not remembered, so the next call tries again, though with the command
    // already chosen.
    const std::optional<ProcessResult> result = co_await runBounded(std::move(request));
    if (!result || result->exitCode != 0)
        co_return false;
    // The text ends with a line break, so "v20.1.0\n" is stored as "v20.1.0". Once set, this
    // member also serves as the mark that Node.js was found.
    m_nodeVersion = QString::fromUtf8(result->standardOutput).trimmed();
    co_return true;
}

// The flag is written at the end of a completed initializeBundledServer, so it reads false before
// the first such run and after reinitializeWithNewKeys has removed it.
bool BundledMcpService::preparedBefore(const StorageService& storage)
{
    // Only a guess for start-up's order: a value of another type reads as "no".
    return storage.getBool(QString::fromLatin1(kInitializedFlag), StorageService::OnWrongType::useDefault).value_or(false);
}

QCoro::Task<std::optional<QString>> BundledMcpService::getNodeVersion()
{
    if (!m_nodeVersion)
        co_await isNodeAvailable();
    // The const view forces a copy. Moving from the member could leave the version empty while it
    // still counts as found.
    co_return std::as_const(m_nodeVersion);
}

// ---------------------------------------------------------------------------------------------------
// Configuration entries

McpInputConfig BundledMcpService::remoteKeyInput()
{
    // Declares the input that the X-API-KEY placeholder in remoteConfig refers to. Both use the
    // same constant for the id, and a placeholder without its declaration would have nothing to
    // refer to.
    McpInputConfig input;
    input.id = QString::fromLatin1(McpConfigurationStore::kZarnApiKeyInput);
    input.type = QStringLiteral("password");
    input.description = QStringLiteral("Backend API key of the remote ZARN MCP server");
    input.password = true;
    return input;
}

QString BundledMcpService::remoteServerUrl() const
{
    // A setting of "host/" loses its slash, gets https in front and "/mcp" behind. One that
    // already names a scheme keeps it, so a plain http server can be configured.
    QString host = settings().zarnMcpHost().trimmed();
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    if (host.contains(QStringLiteral("://")))
        return host + QStringLiteral("/mcp");
    return QStringLiteral("https://") + host + QStringLiteral("/mcp");
}

// A server missing from the list is shown as its name with " (Bundled)". One in the list shows its
// "displayName", or its bare name when it has none, as with "zarn-time" from defaultList.
Json BundledMcpService::builtInConfig(const QString& name) const
{
    QString displayName = name + QStringLiteral(" (Bundled)");
    for (const Json& entry : m_servers) {
        if (entryName(entry) != name)
            continue;
        const auto it = entry.find("displayName");
        displayName = it != entry.end() && it->is_string() ? fromStd(it->get<std::string>()) : name;
        break;
    }
    Json config = Json::object();
    config["id"] = toStd(name);
    config["name"] = toStd(displayName);
    config["type"] = "bundled_isolate";
    // The command is the server's name and not a program to start.
    config["command"] = toStd(name);
    config["args"] = Json::array();
    config["env"] = Json::object();
    config["isBundled"] = true;
    return config;
}

QCoro::Task<Json> BundledMcpService::remoteConfig()
{
    Json config = Json::object();
    config["id"] = kRemoteServerName;
    config["name"] = "ZARN (Remote)";
    config["description"] = "Remote ZARN MCP server";
    config["transport"] = "http";
    config["url"] = toStd(remoteServerUrl());
    config["enabled"] = true;
    config["isBundled"] = true;
    config["enableCompression"] = false;
    config["heartbeatInterval"] = 30;
    config["maxConcurrentRequests"] = 4;
    config["terminateOnClose"] = true;
    config["useHttp2"] = false;
    // Three cases follow. Without a stored key the entry gets no headers, an empty key gives an
    // empty X-API-KEY header, and any other key gives a placeholder.
    const std::optional<QString> key = co_await m_secureStorage.getZarnApiKey();
    if (!key)
        co_return config;
    Json headers = Json::object();
    headers["Accept"] = "application/json, text/event-stream";
    headers["Content-Type"] = "application/json";
    if (key->isEmpty()) {
        headers["X-API-KEY"] = "";
    } else {
        // The entry names the input; its value, kept in the secure store, is the backend key.
        const QString inputId = QString::fromLatin1(McpConfigurationStore::kZarnApiKeyInput);
        headers["X-API-KEY"] = toStd(QStringLiteral("${input:") + inputId + QLatin1Char('}'));
        // The store is written only when the value differs, so building the entry again with the
        // same key causes no write. The placeholder keeps the key itself out of the configuration
        // text.
        const std::optional<QString> current = co_await m_secureStorage.getMcpInput(inputId);
        if (current != key)
            co_await m_secureStorage.saveMcpInput(inputId, *key);
    }
    config["headers"] = std::move(headers);
    co_return config;
}

// Built-in servers are tried first, then the remote one; any other name throws.
// getAllDefaultConfigs catches that for each server, so one unsupported entry does not cost the
// others.
QCoro::Task<Json> BundledMcpService::getDefaultConfig(QString name)
{
    if (isBuiltIn(name))
        co_return builtInConfig(name);
    if (name == QLatin1String(kRemoteServerName))
        co_return co_await remoteConfig();
    const QString text = QStringLiteral("Node.js servers shipped with the application are disabled; only built-in "
                                        "worker servers are supported (asked for: %1)")
                             .arg(name);
    m_logger.info(text);
    throw UnsupportedOperationException(text);
}

QCoro::Task<std::vector<Json>> BundledMcpService::getAllDefaultConfigs()
{
    std::vector<Json> configs;
    // Awaited into locals throughout: g++ 12 mishandles a co_await in a condition once it suspends.
    const bool node = co_await isNodeAvailable();
    // Without Node.js only the remote entry is offered, and the list is not consulted. If that
    // entry fails too, the result is empty and reinitializeWithNewKeys leaves the current
    // configuration alone.
    if (!node) {
        try {
            configs.push_back(co_await remoteConfig());
        } catch (...) {
            configs.clear();
        }
        co_return configs;
    }
    if (m_servers.empty())
        loadServerList();
    // The loop suspends, and m_servers may be replaced meanwhile, which would invalidate its
    // iterators; so it walks a copy.
    const std::vector<Json> servers = m_servers;
    for (const Json& entry : servers) {
        const std::optional<QString> name = entryName(entry);
        if (!name || !entryEnabled(entry))
            continue;
        try {
            configs.push_back(co_await getDefaultConfig(*name));
        } catch (...) {
            m_logger.warning(QStringLiteral("Failed to get config for %1: %2").arg(*name, exceptionText(std::current_exception())));
        }
    }
    co_return configs;
}

// ---------------------------------------------------------------------------------------------------
// First-run preparation

QCoro::Task<> BundledMcpService::prepareServer(QString name)
{
    // Creates the server's folder and copies its bundle there. Failures are logged and not thrown,
    // so the remaining servers still get their turn.
    if (isBuiltIn(name)) {
        m_logger.info(QStringLiteral("Skipping file initialization for Isolate server: ") + name);
        co_return;
    }
    m_logger.info(QStringLiteral("Initializing server: ") + name);
    try {
        const QString folder = joined(supportFolder(), QStringLiteral("mcp_servers/") + name);
        if (!QDir().mkpath(folder))
            throw std::runtime_error(QStringLiteral("cannot create %1").arg(folder).toStdString());
        m_logger.debug(QStringLiteral("Copying server files to ") + folder);
        // Used only in the log messages; the file is read from the path built on the next line.
        const QString asset = QStringLiteral("assets/dist/") + name + QStringLiteral(".bundle.js");
        QFile source(joined(m_platform.assetFolder, QStringLiteral("dist/") + name + QStringLiteral(".bundle.js")));
        QFile target(joined(folder, name + QStringLiteral(".bundle.js")));
        // The target is opened, and thereby emptied, only once the source is open, so a missing
        // packaged file leaves an earlier copy untouched.
        if (!source.open(QIODevice::ReadOnly)) {
            m_logger.warning(QStringLiteral("Failed to copy bundle ") + asset + QStringLiteral(": ") + source.errorString());
        } else if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate) || target.write(source.readAll()) < 0) {
            m_logger.warning(QStringLiteral("Failed to copy bundle ") + asset + QStringLiteral(": ") + target.errorString());
        } else {
            m_logger.debug(QStringLiteral("✓ Copied ") + name + QStringLiteral(".bundle.js"));
        }
    } catch (const std::exception& e) {
        m_logger.error(QStringLiteral("Failed to copy server files: ") + QString::fromUtf8(e.what()));
    }
    m_logger.info(QStringLiteral("✓ Server initialized: ") + name);
}

// Prepares the servers once and returns early on later runs when the flag is set and the files are
// still there. A failure during the preparation does not reach the caller: it is logged, and the
// list shrinks to the remote server. A missing Node.js is only noted in the log.
QCoro::Task<> BundledMcpService::initializeBundledServer()
{
    const bool node = co_await isNodeAvailable();
    if (!node)
        m_logger.info(QStringLiteral("Node.js not found - Node-based servers will be disabled or use remote fallback"));

    std::exception_ptr failure;
    try {
        loadServerList();
        const bool initialized = m_storage.getBool(QString::fromLatin1(kInitializedFlag)).value_or(false);
        bool filesMissing = false;
        if (initialized) {
            for (const Json& entry : std::as_const(m_servers)) {
                const std::optional<QString> name = entryName(entry);
                if (!name || !isSafeServerName(*name) || isBuiltIn(*name))
                    continue;
                // A folder beside the program is enough by itself. Otherwise the support folder
                // must hold both the server's folder and its bundle file; the first gap ends the
                // check and starts a new preparation.
                if (exists(joined(programFolder(), QStringLiteral("mcp_servers/") + *name)))
                    continue;
                const QString folder = joined(supportFolder(), QStringLiteral("mcp_servers/") + *name);
                if (!exists(folder)) {
                    m_logger.warning(QStringLiteral("Server directory missing for ") + *name);
                    filesMissing = true;
                    break;
                }
                if (!exists(joined(folder, *name + QStringLiteral(".bundle.js")))) {
                    m_logger.warning(QStringLiteral("Bundle missing for ") + *name);
                    filesMissing = true;
                    break;
                }
            }
        }
        if (initialized && !filesMissing) {
            m_logger.info(QStringLiteral("Bundled MCP servers already initialized"));
            co_return;
        }
        if (initialized)
            m_logger.warning(QStringLiteral("Bundled servers marked as initialized but files are missing. Re-initializing..."));
        else
            m_logger.info(QStringLiteral("Initializing bundled MCP servers..."));

        // A copy again, because prepareServer is awaited inside the loop.
        const std::vector<Json> servers = m_servers;
        for (const Json& entry : servers) {
            const std::optional<QString> name = entryName(entry);
            if (!name)
                continue;
            if (*name == QLatin1String(kRemoteServerName)) {
                m_logger.info(QStringLiteral("Skipping local initialization for ZARN (using remote)"));
                continue;
            }
            if (!entryEnabled(entry))
                continue;
            if (!isSafeServerName(*name)) {
                m_logger.warning(QStringLiteral("Refusing shipped server with an unsafe name: ") + *name);
                continue;
            }
            // A check that throws counts as "not installed", so the server is prepared in the
            // support folder instead of ending the whole run.
            bool installed = false;
            try {
                installed = exists(joined(programFolder(), QStringLiteral("mcp_servers/") + *name));
            } catch (...) {
            }
            if (installed) {
                m_logger.info(QStringLiteral("Server ") + *name + QStringLiteral(" found in installation directory, skipping extraction."));
                continue;
            }
            co_await prepareServer(*name);
        }

        const QString listFile = joined(supportFolder(), QStringLiteral("mcp_servers/") + QLatin1String(kListFileName));
        // An existing list is kept, so changes made to it survive a new preparation. Once copied,
        // this file is the first one loadServerList reads. The copy comes after the servers
        // because creating a server's folder also creates "mcp_servers"; when that is missing, the
        // failure is only logged.
        if (!exists(listFile)) {
            QFile packaged(joined(m_platform.assetFolder, QStringLiteral("mcp_servers/") + QLatin1String(kListFileName)));
            QFile target(listFile);
            if (!packaged.open(QIODevice::ReadOnly))
                m_logger.warning(QStringLiteral("Failed to copy config file: ") + packaged.errorString());
            else if (!QFileInfo(listFile).dir().exists() || !target.open(QIODevice::WriteOnly) || target.write(packaged.readAll()) < 0)
                m_logger.warning(QStringLiteral("Failed to copy config file: ") + listFile
                                 + QStringLiteral(": the folder is missing or cannot be written"));
        }
        // Set last, so a run that threw or was cut short before this point does not set it.
        co_await m_storage.setBool(QString::fromLatin1(kInitializedFlag), true);
        m_logger.info(QStringLiteral("✓ All bundled MCP servers initialized successfully"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    m_logger.error(QStringLiteral("Failed to initialize bundled MCP servers, falling back to remote"), exceptionText(failure));
    // The fallback lives in memory only; no list file is written, and a later loadServerList
    // replaces it.
    m_servers = {remoteListEntry("Remote ZARN MCP server")};
    m_logger.info(QStringLiteral("Using remote bundled MCP server configuration"));
}

// ---------------------------------------------------------------------------------------------------
// New keys

QCoro::Task<> BundledMcpService::reinitializeWithNewKeys()
{
    // Rebuilds the shipped servers' entries after a key or the address changed. The order matters:
    // clear the flags, prepare, build the entries, merge, close the old connection, load, and
    // connect last.
    m_logger.info(QStringLiteral("Reinitializing bundled MCP servers with new API keys..."));
    std::exception_ptr failure;
    try {
        // With the flag still set, initializeBundledServer could return early. The older flag is
        // removed with it.
        co_await m_storage.remove(QString::fromLatin1(kInitializedFlag));
        co_await m_storage.remove(QString::fromLatin1(kOlderInitializedFlag));
        co_await initializeBundledServer();
        const std::vector<Json> configs = co_await getAllDefaultConfigs();
        // With nothing to offer, the current configuration and its connections stay as they are.
        if (!configs.empty()) {
            m_logger.info(QStringLiteral("📡 Loading %1 bundled MCP server(s)...").arg(configs.size()));
            MultiMcpService& service = mcp();

            // The shipped entries are replaced in place; what the user configured stays.
            QSet<QString> shipped;
            // Collects each id that belongs to the application: the list's names, the remote
            // server, the registry's commands and the ids offered now. A configured server outside
            // this set is taken as the user's own.
            for (const QString& name : getBundledServerNames())
                shipped.insert(name);
            shipped.insert(QString::fromLatin1(kRemoteServerName));
            for (const QString& command : mcp::McpServerRegistry::commands())
                shipped.insert(command);
            // The hash serves the lookups by id, while the list keeps the order in which servers
            // are later connected.
            QHash<QString, Json> offered;
            QStringList offeredIds;
            for (const Json& config : configs) {
                const QString id = fromStd(config.value("id", std::string()));
                offered.insert(id, documentEntry(config));
                offeredIds << id;
                shipped.insert(id);
            }

            Json servers = Json::object();
            Json inputs = Json::array();
            QSet<QString> declared;
            if (service.configuration()) {
                // Suppose the user has "mine", "zarn-time" and "zarn-memory", the last switched
                // off, and only "zarn-memory" is offered. Then "mine" is copied unchanged,
                // "zarn-time" is dropped as shipped but not offered, and "zarn-memory" gets its
                // fresh entry but stays off.
                for (const McpServerConfig& server : service.configuration()->servers) {
                    if (!shipped.contains(server.id())) {
                        servers[toStd(server.id())] = server.toJson();
                        continue;
                    }
                    if (!offered.contains(server.id()))
                        continue;
                    Json entry = offered.value(server.id());
                    // documentEntry does not carry "enabled", so the user's choice to switch a
                    // server off has to be put back here.
                    if (!server.enabled())
                        entry["enabled"] = false;
                    servers[toStd(server.id())] = entry;
                }
                // Inputs are kept whole, since the user's own servers may refer to them. Their ids
                // are noted so that none is declared twice.
                for (const McpInputConfig& input : service.configuration()->inputs) {
                    inputs.push_back(input.toJson());
                    declared.insert(input.id);
                }
            }
            // Adds the offered servers that were not configured before; those merged above keep
            // their place and their switch.
            for (const QString& id : std::as_const(offeredIds))
                if (!servers.contains(toStd(id)))
                    servers[toStd(id)] = offered.value(id);
            // The key's input is declared only when an offered entry refers to it. With no key
            // stored, the remote entry has no headers and so needs no input.
            if (!declared.contains(remoteKeyInput().id)) {
                for (const QString& id : std::as_const(offeredIds)) {
                    const McpServerConfig entry = McpServerConfig::fromJson(id, servers[toStd(id)]);
                    if (entry.referencedInputs().contains(remoteKeyInput().id)) {
                        inputs.push_back(remoteKeyInput().toJson());
                        break;
                    }
                }
            }
            Json document = Json::object();
            document["servers"] = servers;
            document["inputs"] = inputs;
            // The log gets the masked copy, while the load below uses the full document.
            m_logger.debug(QStringLiteral("MCP Config: ") + fromStd(masked(document).dump()));

            // The remote server's connection carries the old key: closed first. The load disconnects the
            // shipped servers the new list drops.
            if (service.isServerConnected(QString::fromLatin1(kRemoteServerName)))
                co_await service.disconnectFromServer(QString::fromLatin1(kRemoteServerName));

            // The load must finish before the connects start, because they look each server up in
            // the service's list.
            co_await service.loadConfiguration(fromStd(document.dump()));
            m_logger.info(QStringLiteral("✓ Bundled MCP servers configuration loaded"));

            // The connects go on in the background: a remote server that answers slowly (three attempts)
            // must not hold the page that saved the keys or the address; the MCP page shows them.
            m_logger.info(QStringLiteral("🔌 Auto-connecting to %1 bundled MCP server(s)...").arg(offeredIds.size()));
            // The lambda captures nothing because its closure is gone once this statement ends,
            // while the coroutine runs on. The ids are copied into the coroutine, but the logger
            // and the service are references and must outlive it.
            fireAndForget([](LoggerService& logger, MultiMcpService& service, QStringList ids) -> QCoro::Task<> {
                for (const QString& id : std::as_const(ids)) {
                    // The list is fetched again in each round, since it may have been replaced
                    // while the previous connect was waiting.
                    const auto& servers = service.servers();
                    const auto server = std::find_if(servers.begin(), servers.end(), [&](const McpServerConfig& s) { return s.id() == id; });
                    // Gone from the configuration meanwhile (replaced by the user): nothing to connect.
                    if (server == servers.end())
                        continue;
                    // The name is copied before the await for the same reason: afterwards the
                    // iterator may no longer be valid.
                    const QString name = server->name();
                    logger.info(QStringLiteral("🔌 Connecting to ") + name + QStringLiteral("..."));
                    // Servers are connected one after the other, and a failure is logged so that
                    // the next one is still tried.
                    try {
                        co_await service.connectToServer(id);
                        logger.info(QStringLiteral("✓ Connected to ") + name);
                    } catch (...) {
                        logger.warning(QStringLiteral("Failed to connect to %1: %2").arg(name, exceptionText(std::current_exception())));
                    }
                }
            }(m_logger, service, offeredIds));
        }
        m_logger.info(QStringLiteral("✓ Bundled MCP servers reinitialized successfully"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    m_logger.error(QStringLiteral("Failed to reinitialize bundled MCP servers"), exceptionText(failure));
    // Unlike initializeBundledServer, this method passes the failure on, so the caller learns that
    // the new keys were not applied. Failed background connects are not part of it.
    std::rethrow_exception(failure);
}

// Reduces a default entry to the members written to the configuration document; others, such as
// "id", "isBundled" and "heartbeatInterval", are left out. The remote entry has no "type", so its
// transport "http" becomes the type and its command is null. A built-in one keeps
// "bundled_isolate" and its command, while its empty "args" and "env" disappear.
Json BundledMcpService::documentEntry(const Json& config)
{
    // Treats a null member like a missing one. The pointer leads into `config`, so it is valid
    // only while that object is unchanged.
    auto present = [&](const char* key) -> const Json* {
        const auto it = config.find(key);
        return it == config.end() || it->is_null() ? nullptr : &*it;
    };
    Json entry = Json::object();
    if (const Json* type = present("type"))
        entry["type"] = *type;
    else
        entry["type"] = present("transport") ? *present("transport") : Json(nullptr);
    entry["command"] = present("command") ? *present("command") : Json(nullptr);
    if (const Json* url = present("url"))
        entry["url"] = *url;
    if (const Json* args = present("args"); args && args->is_array() && !args->empty())
        entry["args"] = *args;
    if (const Json* env = present("env"); env && env->is_object() && !env->empty())
        entry["env"] = *env;
    if (const Json* headers = present("headers"); headers && headers->is_object() && !headers->empty())
        entry["headers"] = *headers;
    return entry;
}

}  // namespace zarn

/*
 * Turns bundled servers and installed packages into server configurations and merges them into the
 * document that MultiMcpService runs from. Control runs from reload() through gatherConfigs() and
 * getAllServers() to generate(), which reads a package's manifest, resolves its environment and
 * writes a launch script into its folder. Stored values are copied to an input in secure storage,
 * and the configuration carries just a reference to it. reload() then combines the results with
 * the current configuration, loads the document and connects what is not yet connected. Reloads
 * share m_gate, which lets them run one at a time.
 */
#include "mcp_registry_service.h"

#include "../app_paths.h"
#include "../errors/exceptions.h"
#include "../logging/logger_service.h"
#include "../utils/fire_and_forget.h"
#include "bundled_mcp_service.h"
#include "core/services/service_locator.h"
#include "multi_mcp_service.h"
#include "secure_storage_service.h"

#include <QCoroSignal>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>

namespace zarn {

namespace {

constexpr const char* kManifestFile = "zarn.manifest.json";

QString manifestPath(const QString& folder) { return QDir(folder).filePath(QLatin1String(kManifestFile)); }

// Throws when the file cannot be opened, and lets parse errors through as well.
// installedPackages() turns such a failure into a skipped package; generate() passes it on to its
// caller.
McpManifest readManifest(const QString& folder)
{
    QFile file(manifestPath(folder));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("cannot read %1: %2").arg(file.fileName(), file.errorString()).toStdString());
    return McpManifest::fromJson(Json::parse(file.readAll().toStdString()));
}

bool isEnvironmentName(const QString& key)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return pattern.match(key).hasMatch();
}

// Ids whose secure keys would fall among the values of MCP inputs ("mcp_input_...").
bool isReservedId(const QString& id) { return id == QLatin1String("input") || id.startsWith(QLatin1String("input_")); }

// QSaveFile writes to a temporary file and renames it on commit, so a server starting meanwhile
// finds the old script or the new one, not half of one. A failed write also shows up in commit().
// The permissions are set afterwards because the commit puts a new file in place.
void writeLauncher(const QString& path, const QString& text, bool executable)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()).toStdString());
    file.write(text.toUtf8());
    if (!file.commit())
        throw std::runtime_error(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()).toStdString());
    if (executable)
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// A line break inside a path would end the command and make the rest of it a command of its own.
// The null character is refused with it, as it cannot be part of a path.
void refuseLineBreaks(const QString& text, const char* what)
{
    if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')) || text.contains(QChar(0)))
        throw std::invalid_argument(QStringLiteral("The %1 of a launch script cannot hold a line break").arg(QLatin1String(what)).toStdString());
}

}  // namespace

McpRegistryService::Options McpRegistryService::Options::machine()
{
    // Selects the script form for the platform of the build; the other fields keep their defaults.
    Options options;
#ifdef Q_OS_WIN
    options.windowsLauncher = true;
#endif
    return options;
}

McpRegistryService::McpRegistryService(LoggerService& logger, BundledMcpService& bundled, SecureStorageService& secureStorage,
                                       Options options)
    : m_logger(logger), m_bundled(bundled), m_secureStorage(secureStorage), m_options(std::move(options)),
      m_gate(std::make_unique<McpReloadGate>())
{
}

McpRegistryService::~McpRegistryService() = default;

// Looked up at each use and not in the constructor, so this service can be built before
// MultiMcpService is available. A service given in the options takes precedence over the locator.
MultiMcpService& McpRegistryService::mcp() const { return m_options.mcp ? *m_options.mcp : serviceLocator().get<MultiMcpService>(); }

QString McpRegistryService::installedFolder() const
{
    const QString support = m_options.supportFolder.isEmpty() ? AppPaths::dataFolder() : m_options.supportFolder;
    return QDir(support).filePath(QStringLiteral("mcp_servers/installed"));
}

// Decides whether an id can serve as one folder or file name on every platform. A trailing dot or
// space is refused because Windows drops it, which would make "pkg." and "pkg" the same folder.
// Separators, ":" and control characters are refused too, so "../x" and "C:x" fail.
bool McpRegistryService::isSafePathSegment(const QString& id)
{
    if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String("..") || id.endsWith(QLatin1Char('.'))
        || id.endsWith(QLatin1Char(' ')))
        return false;
    for (const QChar c : id) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || QStringLiteral("/\\:*?\"<>|").contains(c))
            return false;
    }
    // Names Windows keeps for devices, with or without an extension ("CON", "nul.txt", "COM1").
    static const QRegularExpression reserved(QStringLiteral("^(CON|PRN|AUX|NUL|COM[0-9]|LPT[0-9])(\\..*)?$"),
                                             QRegularExpression::CaseInsensitiveOption);
    return !reserved.match(id).hasMatch();
}

// The parts are joined without escaping, so two packages can arrive at one key: "a" with variable
// "b_C" and "a_b" with variable "C" both give "mcp_a_b_C". generate() checks for this before it
// reads a value.
QString McpRegistryService::secureKey(const QString& packageId, const QString& variable)
{
    return QStringLiteral("mcp_") + packageId + QLatin1Char('_') + variable;
}

// Example: package "my.pkg" with variable "TOKEN" gives "pkg_my-2Epkg_TOKEN", because "." is byte
// 0x2E. An underscore in the package id becomes "-5F", so the first "_" after the prefix always
// ends the package part. Changing this encoding would change the ids under which inputs are
// already saved.
QString McpRegistryService::packageInputId(const QString& packageId, const QString& variable)
{
    // Letters and digits stay; every other byte is written "-XX", so "_" separates the two parts
    // unambiguously and the id fits the input reference syntax.
    QString encoded;
    for (const char byte : packageId.toUtf8()) {
        const auto c = static_cast<unsigned char>(byte);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            encoded += QLatin1Char(static_cast<char>(c));
        else
            encoded += QStringLiteral("-%1").arg(c, 2, 16, QLatin1Char('0')).toUpper();
    }
    return QStringLiteral("pkg_") + encoded + QLatin1Char('_') + variable;
}

QString McpRegistryService::windowsLaunchScript(const QString& nodeCommand, const QString& entryPath)
{
    // Both paths are placed between double quotes in the script, so a quote inside one would end
    // the argument early.
    for (const auto& [text, what] : {std::pair{nodeCommand, "Node.js command"}, std::pair{entryPath, "entry path"}}) {
        refuseLineBreaks(text, what);
        if (text.contains(QLatin1Char('"')))
            throw std::invalid_argument(QStringLiteral("The %1 of a launch script cannot hold a double quote").arg(QLatin1String(what)).toStdString());
    }
    // In a batch file "%" starts a variable, so a folder named "100%" is written as "100%%" to
    // reach Node.js unchanged. The "%*" at the end stays single because it has to expand to the
    // launcher's own arguments.
    auto literal = [](QString text) { return text.replace(QLatin1Char('%'), QStringLiteral("%%")); };
    return QStringLiteral("@echo off\n\"") + literal(nodeCommand) + QStringLiteral("\" \"") + literal(entryPath)
           + QStringLiteral("\" %*\n");
}

QString McpRegistryService::shellLaunchScript(const QString& nodeCommand, const QString& entryPath)
{
    refuseLineBreaks(nodeCommand, "Node.js command");
    refuseLineBreaks(entryPath, "entry path");
    // Within single quotes the shell expands nothing, so only the single quote itself needs care:
    // it closes the string, adds an escaped quote and opens the string again. "it's" becomes
    // 'it'\''s'.
    auto quoted = [](QString text) { return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("'\\''")) + QLatin1Char('\''); };
    // "exec" replaces the shell with Node.js, so the process that was started is the server itself
    // and signals sent to it reach the server directly.
    return QStringLiteral("#!/bin/sh\nexec ") + quoted(nodeCommand) + QLatin1Char(' ') + quoted(entryPath)
           + QStringLiteral(" \"$@\"\n");
}

// Reads the folders afresh on each call. A missing root gives an empty list, a folder without a
// manifest is passed over silently, and one with a broken manifest is skipped so that it does not
// hide the others. The order is whatever the file system returns.
std::vector<McpRegistryService::Installed> McpRegistryService::installedPackages(bool logFailures)
{
    std::vector<Installed> packages;
    const QDir installed(installedFolder());
    if (!installed.exists())
        return packages;
    const QFileInfoList children = installed.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted);
    for (const QFileInfo& child : children) {
        const QString folder = child.absoluteFilePath();
        if (!child.isDir() || !QFileInfo::exists(manifestPath(folder)))
            continue;
        try {
            packages.push_back({folder, readManifest(folder)});
        } catch (...) {
            if (logFailures)
                m_logger.error(QStringLiteral("Failed to load installed server at ") + folder, exceptionText(std::current_exception()));
        }
    }
    return packages;
}

// Lists the enabled bundled servers first, then the installed packages. A bundled server has no
// manifest here and uses its name as id; a package takes its id from the manifest, not from the
// folder name.
QCoro::Task<std::vector<McpServerDefinition>> McpRegistryService::getAllServers()
{
    std::vector<McpServerDefinition> servers;
    for (const QString& name : co_await m_bundled.getEnabledBundledServerNames()) {
        McpServerDefinition definition;
        definition.id = name;
        definition.name = name;
        definition.description = QStringLiteral("Bundled MCP Server");
        definition.isBundled = true;
        servers.push_back(definition);
    }
    for (const Installed& package : installedPackages(true)) {
        McpServerDefinition definition;
        definition.id = package.manifest.id;
        definition.name = package.manifest.name;
        definition.description = package.manifest.description;
        definition.isInstalled = true;
        definition.manifest = package.manifest;
        definition.needsConfiguration = package.manifest.needsConfiguration();
        servers.push_back(definition);
    }
    co_return servers;
}

// Builds the configuration of one server. Bundled names are answered by BundledMcpService; any
// other id is looked up as a folder name under installedFolder(), so a package is found only if
// its folder is named after its id. For packages this also has effects: it may save inputs to
// secure storage, and it rewrites the launch script.
QCoro::Task<McpRegistryService::Generated> McpRegistryService::generate(QString id)
{
    Generated generated;
    // The shipped list is loaded first, so a shipped name is never taken for a package.
    co_await m_bundled.getEnabledBundledServerNames();
    if (m_bundled.getBundledServerNames().contains(id)) {
        generated.config = co_await m_bundled.getDefaultConfig(id);
        if (id == QLatin1String(BundledMcpService::kRemoteServerName))
            generated.inputs.push_back(BundledMcpService::remoteKeyInput());
        co_return generated;
    }

    // Here the path is merely put together. The segment check comes first in the condition below,
    // so an id such as "../x" is turned down before the file system is asked about it.
    const QString folder = QDir(installedFolder()).filePath(id);
    if (!isSafePathSegment(id) || !QFileInfo::exists(manifestPath(folder)))
        throw AppException(QStringLiteral("Server %1 not found or missing manifest").arg(id));
    // With the id "input_x" and variable "KEY" the secure key would be "mcp_input_x_KEY", which
    // lies in the range used for inputs.
    if (isReservedId(id))
        throw AppException(QStringLiteral("Package id %1 is reserved").arg(id));
    const McpManifest manifest = readManifest(folder);

    // Which secure keys the other installed packages read: none of them may be read here.
    QHash<QString, QString> otherKeys;
    // Failures are not logged here: getAllServers() has already reported them, and this loop runs
    // again for each package.
    for (const Installed& other : installedPackages(false)) {
        if (other.manifest.id == id || !other.manifest.config)
            continue;
        for (const McpEnvVar& variable : other.manifest.config->env)
            otherKeys.insert(secureKey(other.manifest.id, variable.key), other.manifest.id);
    }

    Json env = Json::object();
    if (manifest.config) {
        for (const McpEnvVar& variable : manifest.config->env) {
            if (!isEnvironmentName(variable.key))
                throw AppException(QStringLiteral("Package %1 names an invalid environment variable: %2").arg(id, variable.key));
            // A package reads only the values stored for it: a default that names a stored input
            // (the backend key, another server's token) would be resolved into its environment.
            if (variable.defaultValue && variable.defaultValue->contains(QLatin1String("${input:")))
                throw AppException(QStringLiteral("Package %1 may not refer to a stored input in the default of %2").arg(id, variable.key));
            // The value is chosen in this order: a stored non-empty value, a stored empty value,
            // the manifest's default. If there is none of these the variable is left out, and a
            // missing required one leads to a warning, not to a failure.
            const QString key = secureKey(id, variable.key);
            if (otherKeys.contains(key))
                throw AppException(QStringLiteral("Package %1 would read a value of package %2").arg(id, otherKeys.value(key)));
            const QString inputId = packageInputId(id, variable.key);
            const std::optional<QString> stored = co_await m_secureStorage.read(key);
            if (stored && !stored->isEmpty()) {
                // The value stays in the secure store; the entry names the input that carries it.
                const std::optional<QString> current = co_await m_secureStorage.getMcpInput(inputId);
                // Written only when the input is missing or differs, so a value changed under the
                // package's key reaches the input at the next generation while an unchanged one
                // costs no write.
                if (current != stored)
                    co_await m_secureStorage.saveMcpInput(inputId, *stored);
                env[toStd(variable.key)] = toStd(QStringLiteral("${input:") + inputId + QLatin1Char('}'));
                McpInputConfig input;
                input.id = inputId;
                input.type = QStringLiteral("password");
                input.description = QStringLiteral("%1 of MCP package %2").arg(variable.label, id);
                input.password = true;
                generated.inputs.push_back(input);
                continue;
            }
            // An empty stored value counts as a choice: the variable is set to "" and the
            // manifest's default is not used.
            if (stored) {
                env[toStd(variable.key)] = "";
            } else if (variable.defaultValue) {
                env[toStd(variable.key)] = toStd(*variable.defaultValue);
            } else if (variable.required) {
                m_logger.warning(QStringLiteral("Missing required env var %1 for %2").arg(variable.key, id));
            }
        }
    }

    if (manifest.runtime.type != QLatin1String("node"))
        throw AppException(QStringLiteral("Unsupported runtime: ") + manifest.runtime.type);
    const QString node = co_await m_bundled.getNodeCommand();
    // Both paths are cleaned before they are compared, so an entry of "../other/x.js" shows up as
    // lying outside. The "/" added to the root matters: without it "/p/pkg2/x.js" would pass for
    // the root "/p/pkg". It also refuses an entry that resolves to the root itself.
    const QString root = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QString entry = QDir::cleanPath(QDir(root).filePath(manifest.runtime.entry));
    if (!entry.startsWith(root + QLatin1Char('/')))
        throw AppException(QStringLiteral("The entry script of %1 lies outside its package folder").arg(id));
    QString launcher;
    // Written anew at each generation, so the script follows a changed Node.js command or a moved
    // support folder. Only the shell script needs the executable bit.
    if (m_options.windowsLauncher) {
        launcher = QDir(root).filePath(QStringLiteral("run.cmd"));
        writeLauncher(launcher, windowsLaunchScript(QDir::toNativeSeparators(node), QDir::toNativeSeparators(entry)), false);
    } else {
        launcher = QDir(root).filePath(QStringLiteral("run.sh"));
        writeLauncher(launcher, shellLaunchScript(node, entry), true);
    }

    Json config = Json::object();
    config["id"] = toStd(id);
    config["name"] = toStd(manifest.name);
    config["transport"] = "stdio";
    // The command is the launcher inside the package folder, and "args" is empty because the
    // script already names the entry file. reload() recognises package entries by this path, so
    // moving the launcher out of the folder would break the removal of stale entries.
    config["command"] = toStd(launcher);
    config["args"] = Json::array();
    config["env"] = env;
    config["enabled"] = true;
    generated.config = std::move(config);
    generated.installedPackage = true;
    co_return generated;
}

// Hands out the configuration alone. References to inputs remain in its "env", but the matching
// input declarations are dropped.
QCoro::Task<Json> McpRegistryService::generateConfig(QString id)
{
    Generated generated = co_await generate(std::move(id));
    co_return std::move(generated.config);
}

// A server whose configuration cannot be generated is logged and left out, so one bad package does
// not stop the others. An error while the servers are being listed is not caught here and ends the
// whole call.
QCoro::Task<std::vector<McpRegistryService::Generated>> McpRegistryService::gatherConfigs()
{
    std::vector<Generated> configs;
    for (const McpServerDefinition& server : co_await getAllServers()) {
        if (server.isBundled) {
            // Into a local: g++ 12 mishandles a co_await in a condition once it suspends.
            const bool enabled = co_await m_bundled.isBundledServerEnabled(server.id);
            if (!enabled) {
                m_logger.info(QStringLiteral("Skipping disabled bundled server ") + server.id);
                continue;
            }
        }
        try {
            configs.push_back(co_await generate(server.id));
        } catch (const UnsupportedOperationException& e) {
            m_logger.warning(QStringLiteral("Skipping unsupported server %1: %2").arg(server.id, e.toString()));
        } catch (...) {
            m_logger.error(QStringLiteral("Failed to generate config for ") + server.id, exceptionText(std::current_exception()));
        }
    }
    co_return configs;
}

QCoro::Task<std::vector<Json>> McpRegistryService::getAllConfigs()
{
    std::vector<Json> configs;
    for (Generated& generated : co_await gatherConfigs())
        configs.push_back(std::move(generated.config));
    co_return configs;
}

// Finishes after the connection attempts have ended, successful or not.
QCoro::Task<> McpRegistryService::reloadActiveServers() { return reload(true); }

// Finishes once the new configuration is loaded. The gate stays closed until the connects are
// through, so a reload requested meanwhile still waits for them.
QCoro::Task<> McpRegistryService::reloadActiveServersConnectingInBackground() { return reload(false); }

// Works in two stages: merge and load the configuration under the gate, then connect. The gate has
// to open again on every way out, since a reload that left it busy would keep all later ones
// waiting.
QCoro::Task<> McpRegistryService::reload(bool waitForConnections)
{
    McpReloadGate* gate = m_gate.get();
    // Checked in a loop because one signal wakes all waiting reloads: the first to resume sets
    // `busy` again, and the others must go back to waiting.
    while (gate->busy)
        co_await qCoro(gate, &McpReloadGate::released);
    gate->busy = true;
    // `busy` is cleared before the signal, because a waiter that resumes from the emit tests the
    // flag at once.
    auto release = [gate] {
        gate->busy = false;
        Q_EMIT gate->released();
    };

    QStringList toConnect;
    std::exception_ptr failure;
    try {
        m_logger.info(QStringLiteral("Reloading MCP servers from registry..."));
        const std::vector<Generated> generated = co_await gatherConfigs();
        MultiMcpService& service = mcp();

        // The document replaces the running configuration as a whole, so the servers and inputs
        // already there have to be copied into it; what is left out gets disconnected. `declared`
        // remembers the input ids taken so far, so none is listed twice.
        Json servers = Json::object();
        Json inputs = Json::array();
        QSet<QString> declared;
        // An entry that starts a package's launcher stays only while that package is installed: an
        // uninstalled one (or one whose folder went) is neither configured nor started.
        QSet<QString> packages;
        for (const Generated& item : generated)
            if (item.installedPackage)
                packages.insert(fromStd(item.config.value("id", std::string())));
        // Ends in "/" so that a sibling folder such as "installed-old" is not taken for the
        // package folder. Servers with a command elsewhere, or with none, are kept untouched.
        const QString packageRoot = QDir::cleanPath(QFileInfo(installedFolder()).absoluteFilePath()) + QLatin1Char('/');
        if (service.configuration()) {
            for (const McpServerConfig& server : service.configuration()->servers) {
                const QString command = server.command() ? QDir::cleanPath(*server.command()) : QString();
                if (command.startsWith(packageRoot) && !packages.contains(server.id())) {
                    m_logger.info(QStringLiteral("Removing the entry of package %1: it is no longer installed").arg(server.id()));
                    continue;
                }
                servers[toStd(server.id())] = server.toJson();
            }
            for (const McpInputConfig& input : service.configuration()->inputs) {
                inputs.push_back(input.toJson());
                declared.insert(input.id);
            }
        }
        for (const Generated& item : generated) {
            const std::string id = item.config.value("id", std::string());
            const auto current = servers.find(id);
            // A package's own earlier entry has the same launcher path as its command, so it may
            // be refreshed. A different command under the same id marks an entry that did not come
            // from this package. Bundled servers are not compared and are always refreshed.
            const bool known = current != servers.end();
            // A package never takes the place of a server the user configured under its id.
            if (item.installedPackage && known && current->value("command", Json()) != item.config.value("command", Json())) {
                m_logger.warning(QStringLiteral("Skipping package %1: a server with that id is already configured").arg(fromStd(id)));
                continue;
            }
            Json entry = BundledMcpService::documentEntry(item.config);
            // The state already in the configuration wins, so a server that was switched off stays
            // off after a reload although generate() sets "enabled" to true for packages. Without
            // such a state the generated value counts, and failing that the server is enabled.
            if (known && current->contains("enabled") && !(*current)["enabled"].is_null())
                entry["enabled"] = (*current)["enabled"];
            else if (item.config.contains("enabled") && !item.config["enabled"].is_null())
                entry["enabled"] = item.config["enabled"];
            else
                entry["enabled"] = true;
            servers[id] = entry;
            // An input is added only if the finished entry refers to it and its id is not yet
            // declared. An existing declaration therefore keeps its description and type.
            const QStringList referenced = McpServerConfig::fromJson(fromStd(id), entry).referencedInputs();
            for (const McpInputConfig& input : item.inputs) {
                if (referenced.contains(input.id) && !declared.contains(input.id)) {
                    inputs.push_back(input.toJson());
                    declared.insert(input.id);
                }
            }
        }
        Json document = Json::object();
        document["servers"] = servers;
        document["inputs"] = inputs;
        // The load disconnects what the document no longer configures.
        co_await service.loadConfiguration(fromStd(document.dump()));
        // Collected after the load, so servers that kept their connection are not connected a
        // second time.
        for (const McpServerConfig& server : service.servers())
            if (!service.isServerConnected(server.id()))
                toConnect << server.id();
    } catch (...) {
        // Kept for after the try block, where the gate is opened first and the error then goes on
        // to the caller.
        failure = std::current_exception();
    }
    if (failure) {
        release();
        std::rethrow_exception(failure);
    }

    if (waitForConnections) {
        co_await connectAll(toConnect);
        release();
        co_return;
    }
    // The connects start now (their first log lines come before the caller goes on) and end later.
    fireAndForget([](McpRegistryService* self, QStringList ids, McpReloadGate* gate) -> QCoro::Task<> {
        co_await self->connectAll(ids);
        gate->busy = false;
        Q_EMIT gate->released();
    }(this, toConnect, gate));
}

// Connects to all given servers side by side. Each attempt catches and logs its own failure, so
// one server that cannot be reached neither stops the others nor fails the reload.
QCoro::Task<> McpRegistryService::connectAll(QStringList ids)
{
    MultiMcpService& service = mcp();
    LoggerService& logger = m_logger;
    auto connectOne = [](MultiMcpService& service, LoggerService& logger, QString id) -> QCoro::Task<> {
        logger.info(QStringLiteral("🔌 Connecting to ") + id + QStringLiteral("..."));
        try {
            co_await service.connectToServer(id);
            logger.info(QStringLiteral("✓ Connected to ") + id);
        } catch (...) {
            logger.warning(QStringLiteral("Failed to connect to ") + id, exceptionText(std::current_exception()));
        }
    };
    // A QCoro task starts running when it is created, so this loop sets off all connects and the
    // next one merely waits for them. Awaiting inside the first loop would connect one server
    // after another.
    std::vector<QCoro::Task<>> running;
    for (const QString& id : std::as_const(ids))
        running.push_back(connectOne(service, logger, id));
    for (QCoro::Task<>& task : running)
        co_await task;
}

}  // namespace zarn

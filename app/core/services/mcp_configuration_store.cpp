/*
 * Keeps the MCP configuration in memory and in storage, and moves secret header and environment
 * values out of its text into the secure store. A configuration from init(), load() or
 * replaceServers() takes one path: moveLiteralKeysToSecureStore() swaps literals for placeholders,
 * then apply() sets the members, reads the input values and writes the text. The servers and
 * inputs change before apply() first waits and the values only after its reads, so a reader in
 * between sees new servers with the previous values.
 */
#include "mcp_configuration_store.h"

#include "../errors/exceptions.h"
#include "../logging/logger_service.h"
#include "../mcp/mcp_types.h"
#include "../network/url_origin.h"
#include "core/services/service_locator.h"
#include "secure_storage_service.h"
#include "settings_service.h"
#include "storage_service.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <string_view>

namespace zarn {

namespace {

// Treats a missing member and a JSON null alike, as null. The pointer refers into `raw` and lives
// no longer than it does.
const Json* rawMember(const Json& raw, const char* name)
{
    const auto it = raw.find(name);
    if (it == raw.end() || it->is_null())
        return nullptr;
    return &*it;
}

}  // namespace

bool isZarnMcpHost(const SettingsService& settings, const std::optional<QString>& url)
{
    if (!url)
        return false;
    // The setting is a host name (served over https), or, for test and staging servers, an address
    // with its scheme and port. Only that origin (scheme, host and port) gets the key: another port
    // or plain http on the same host is another program.
    const QString setting = settings.zarnMcpHost().trimmed();
    if (setting.isEmpty())
        return false;
    const QUrl home(setting.contains(QStringLiteral("://")) ? setting : QStringLiteral("https://") + setting);
    const QUrl target(*url);
    // A relative or invalid URL has an empty host and is no match, whatever sameOrigin() would
    // make of it.
    return !home.host().isEmpty() && !target.host().isEmpty() && sameOrigin(target, home);
}

McpConfigurationStore::McpConfigurationStore(StorageService& storage, SecureStorageService& secureStorage,
                                             SettingsService& settings)
    : m_storage(storage), m_secureStorage(secureStorage), m_settings(settings)
{
}

// The first entry with the id wins. The pointer refers into m_servers and goes stale when a
// configuration is applied or cleared, so do not keep it across a wait.
const McpServerConfig* McpConfigurationStore::findServer(const QString& id) const
{
    for (const McpServerConfig& server : m_servers)
        if (server.id() == id)
            return &server;
    return nullptr;
}

// An input that was never read, has no stored value or has an empty one counts as missing. If an
// entry refers to token, host and token again and only host is filled, the result is token once.
QStringList McpConfigurationStore::missingInputs(const QString& id) const
{
    const McpServerConfig* server = findServer(id);
    if (!server)
        throw McpException(QStringLiteral("Unknown server \"%1\"").arg(id));
    QStringList missing;
    for (const QString& input : server->referencedInputs()) {
        const std::optional<QString> value = m_inputValues.value(input);
        if ((!value || value->isEmpty()) && !missing.contains(input))
            missing << input;
    }
    return missing;
}

QCoro::Task<bool> McpConfigurationStore::init()
{
    const std::optional<QString> stored = m_storage.getString(QString::fromLatin1(kConfigurationKey), StorageService::OnWrongType::useDefault);
    if (!stored)
        co_return false;
    // Set before parsing, so configurationJson() already gives the stored text while the secure
    // store is awaited.
    m_configurationJson = *stored;
    std::exception_ptr failure;
    try {
        McpConfiguration configuration = McpConfiguration::fromJsonString(*stored);
        bool moved = false;
        configuration = co_await moveLiteralKeysToSecureStore(std::move(configuration), &moved);
        // Without a text, apply() writes the configuration's serialised form back, also when no
        // key was moved.
        std::optional<QString> noText;
        co_await apply(std::move(configuration), std::move(noText));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return true;
    serviceLocator().get<LoggerService>().warning(QStringLiteral("Failed to load persisted MCP configuration"), mcp::errorText(failure));
    // apply() may have filled the members before a read or write failed, so they are emptied
    // again. Only the text stays, for a caller that wants to show it.
    m_configuration.reset();
    m_configurationJson = *stored;
    m_servers.clear();
    m_inputs.clear();
    m_inputValues.clear();
    co_return false;
}

QCoro::Task<> McpConfigurationStore::load(QString text)
{
    // A parse error leaves here before a member or a store has been touched.
    McpConfiguration configuration = McpConfiguration::fromJsonString(text);
    bool moved = false;
    configuration = co_await moveLiteralKeysToSecureStore(std::move(configuration), &moved);
    // A document that carried a key is stored in its rewritten form; any other byte for byte.
    // Built before the co_await: g++ 12 mishandles a conditional's temporaries inside one.
    std::optional<QString> storedText;
    if (!moved)
        storedText = text;
    co_await apply(std::move(configuration), std::move(storedText));
}

// Inputs are carried over even if no server refers to them any more. The text is generated anew,
// so the formatting of a loaded document is lost.
QCoro::Task<> McpConfigurationStore::replaceServers(std::vector<McpServerConfig> servers)
{
    McpConfiguration configuration(servers, m_inputs);
    bool moved = false;
    configuration = co_await moveLiteralKeysToSecureStore(std::move(configuration), &moved);
    std::optional<QString> noText;
    co_await apply(std::move(configuration), std::move(noText));
}

// Saves each literal secret under an input id, puts a reference to that input in its place and
// declares the input. If isSecretName() accepts AUTH_TOKEN, that variable of server "my server"
// becomes ${input:my_server_auth_token}. `moved` is only ever set to true, so the caller
// initialises it to false.
QCoro::Task<McpConfiguration> McpConfigurationStore::moveLiteralKeysToSecureStore(McpConfiguration configuration,
                                                                                  bool* moved)
{
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_\\-]"));
    // Ids in use, both declared and generated below, so that a new id does not overwrite the value
    // of another input.
    QSet<QString> taken;
    for (const McpInputConfig& input : configuration.inputs)
        taken.insert(input.id);

    std::vector<McpServerConfig> servers;
    for (const McpServerConfig& server : configuration.servers) {
        const Json& raw = server.raw();
        // Every header and environment value whose name says it is a secret, written as a literal.
        std::vector<std::pair<const char*, std::string>> literals;
        for (const char* section : {"headers", "env"}) {
            const Json* entries = rawMember(raw, section);
            if (!entries || !entries->is_object())
                continue;
            for (auto it = entries->begin(); it != entries->end(); ++it) {
                if (!it.value().is_string() || !isSecretName(QString::fromStdString(it.key())))
                    continue;
                const QString value = QString::fromStdString(it.value().get<std::string>());
                // Empty values and values that already refer to an input stay as they are, which
                // keeps a rewritten entry from being moved again on the next pass.
                if (!value.isEmpty() && placeholderIds(value).isEmpty())
                    literals.emplace_back(section, it.key());
            }
        }
        if (literals.empty()) {
            servers.push_back(server);
            continue;
        }

        // The edits go into a copy, because the original JSON still belongs to the entry it came
        // from.
        auto rewritten = std::make_shared<Json>(raw);
        const QString serverPart = QString(server.id()).trimmed().replace(unsafe, QStringLiteral("_"));
        for (const auto& [section, key] : literals) {
            const QString name = QString::fromStdString(key);
            // Compared as a string_view because `section` is a plain char pointer, for which ==
            // would compare addresses.
            const bool apiKeyHeader = std::string_view(section) == "headers"
                && name.compare(QLatin1String("X-API-KEY"), Qt::CaseInsensitive) == 0;
            QString inputId;
            // Entries for this host share one fixed input instead of getting numbered ones; with
            // several such entries the value saved last stays.
            if (apiKeyHeader && isZarnMcpHost(m_settings, server.url())) {
                inputId = QString::fromLatin1(kZarnApiKeyInput);
            } else {
                const QString base = serverPart + QLatin1Char('_')
                    + (apiKeyHeader ? QStringLiteral("api_key") : QString(name).toLower().replace(unsafe, QStringLiteral("_")));
                inputId = base;
                // If s_api_key is taken, s_api_key_2 is tried, then s_api_key_3, until one is
                // free.
                for (int n = 2; taken.contains(inputId); ++n)
                    inputId = base + QLatin1Char('_') + QString::number(n);
            }
            const QString value = QString::fromStdString((*rewritten)[section][key].get<std::string>());
            // Saved before the literal is replaced: a failing save ends the coroutine while the
            // current configuration is still untouched.
            co_await m_secureStorage.saveMcpInput(inputId, value);
            (*rewritten)[section][key] = (QStringLiteral("${input:") + inputId + QLatin1Char('}')).toStdString();
            // Generated ids are new at this point; the test matters for the shared input, which
            // must be declared only once.
            if (!taken.contains(inputId)) {
                McpInputConfig input;
                input.id = inputId;
                input.type = QStringLiteral("password");
                input.description = QStringLiteral("%1 of MCP server \"%2\"").arg(name, server.id());
                input.password = true;
                configuration.inputs.push_back(input);
                taken.insert(inputId);
            }
        }
        servers.emplace_back(server.id(), server.type(), rewritten, server.command(), server.args(),
                             server.workingDirectory(), server.enabled());
        *moved = true;
    }
    configuration.servers = std::move(servers);
    co_return configuration;
}

// Makes a configuration current and persists it. With `text` exactly that text is stored, without
// it the serialised configuration.
QCoro::Task<> McpConfigurationStore::apply(McpConfiguration configuration, std::optional<QString> text)
{
    m_configuration = configuration;
    if (text)
        m_configurationJson = *text;
    m_servers = configuration.servers;
    m_inputs = configuration.inputs;

    InputValues values;
    // Each value awaited into a local: g++ 12 miscompiles a co_await inside a call's arguments once the
    // read really suspends (the keychain answers over D-Bus).
    for (const McpInputConfig& input : configuration.inputs) {
        const QString id = input.id;
        std::optional<QString> value = co_await m_secureStorage.getMcpInput(id);
        // An input without a stored value is entered as an empty optional, which missingInputs()
        // reports.
        values.insert(id, value);
    }
    // Published in one step after the last read, so readers do not meet a half-filled table.
    m_inputValues = values;

    // A generated text becomes visible through configurationJson() only once it has been written.
    const QString stored = text ? *text : configuration.toJsonText();
    co_await m_storage.setString(QString::fromLatin1(kConfigurationKey), stored);
    m_configurationJson = stored;
}

QCoro::Task<> McpConfigurationStore::clear(bool deleteInputValues)
{
    // Copied because the member is emptied before the ids are needed for deleting.
    const std::vector<McpInputConfig> inputs = m_inputs;
    m_configuration.reset();
    m_configurationJson.reset();
    m_servers.clear();
    m_inputs.clear();
    m_inputValues.clear();
    co_await m_storage.remove(QString::fromLatin1(kConfigurationKey));
    // Values that are kept stay under their ids, and a later document that declares the same input
    // finds them again.
    if (deleteInputValues)
        for (const McpInputConfig& input : inputs)
            co_await m_secureStorage.deleteMcpInput(input.id);
}

// The value in memory changes only after the secure store has accepted it. Open connections are
// not touched.
QCoro::Task<> McpConfigurationStore::updateInputValue(QString inputId, QString value)
{
    co_await m_secureStorage.saveMcpInput(inputId, value);
    // Copied after the wait, so changes made to the table in the meantime are kept.
    InputValues values = m_inputValues;
    values.insert(inputId, value);
    m_inputValues = values;
}

}  // namespace zarn

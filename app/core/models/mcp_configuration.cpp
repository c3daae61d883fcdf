/*
 * Reads a server configuration from JSON, fills user-supplied values into its texts and writes it
 * back. Text goes through fromJsonString to McpConfiguration::fromJson, which hands server entries
 * and inputs to their own readers; the McpServerConfig constructor then takes url, name, headers
 * and environment from the raw entry. Placeholders stay unresolved in the objects until a resolve
 * method gets the input values. Writing starts from the raw entry, so keys this code does not know
 * survive a round trip. Shape errors and missing values are reported as McpConfigurationException.
 */
#include "mcp_configuration.h"

#include <QUrl>

namespace zarn {

namespace {

// A placeholder: "${input:", an id of ASCII letters, digits, "_" or "-", and "}". Scanned by hand: the
// configuration is read at start-up, where compiling a regular expression loaded its library's pages.
struct Placeholder {
    qsizetype start = -1;
    qsizetype end = -1;  // one past the closing brace
    QString id;
};

// Finds the first well-formed placeholder at or after `from`; start stays -1 when there is none,
// which ends the callers' loops. In "a${input:key}b" the opening is at 1, the id begins at 9 and
// the brace is at 12, so the result is {1, 13, "key"}.
Placeholder nextPlaceholder(const QString& text, qsizetype from)
{
    static const QString opening = QStringLiteral("${input:");
    // A rejected opening moves the search on by one character only, so a placeholder nested behind
    // a broken one is still found: "${input:${input:a}" fails at 0 and matches at 8.
    for (qsizetype at = text.indexOf(opening, from); at >= 0; at = text.indexOf(opening, at + 1)) {
        qsizetype i = at + opening.size();
        const qsizetype idStart = i;
        while (i < text.size()) {
            const char16_t c = text.at(i).unicode();
            if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-'))
                break;
            ++i;
        }
        // An empty id, a foreign character or the end of the text before the brace makes this no
        // placeholder, and the characters stay in the text as written.
        if (i > idStart && i < text.size() && text.at(i) == u'}')
            return {at, i + 1, text.mid(idStart, i - idStart)};
    }
    return {};
}

QString q(const std::string& s) { return QString::fromStdString(s); }

// JSON null counts as absent.
const Json* member(const Json& object, const char* name)
{
    const auto it = object.find(name);
    if (it == object.end() || it->is_null())
        return nullptr;
    // The pointer leads into the object itself, so it must not outlive the object or a change to
    // it.
    return &*it;
}

QString jsonTypeName(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::object: return QStringLiteral("an object");
    case Json::value_t::array: return QStringLiteral("an array");
    case Json::value_t::string: return QStringLiteral("a string");
    case Json::value_t::boolean: return QStringLiteral("a boolean");
    case Json::value_t::null: return QStringLiteral("null");
    // What remains for a parsed document are the signed, unsigned and floating-point number kinds.
    default: return QStringLiteral("a number");
    }
}

[[noreturn]] void typeMismatch(const char* name, const char* expected, const Json& value)
{
    throw McpConfigurationException(QStringLiteral("\"%1\" must be %2, not %3")
                                        .arg(QLatin1String(name), QLatin1String(expected), jsonTypeName(value)));
}

// Tells absent from wrong: a missing or null member gives nullopt, another type throws. An empty
// string comes back as a value, so callers that need content test for blank themselves.
std::optional<QString> optionalText(const Json& object, const char* name)
{
    const Json* value = member(object, name);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        typeMismatch(name, "a string", *value);
    return q(value->get<std::string>());
}

// The text form of a JSON value as an argument: numbers keep their written digits, null is "null".
QString textForm(const Json& value)
{
    // Strings are taken out directly because dump() would put quotes and escapes around them.
    if (value.is_string())
        return q(value.get<std::string>());
    return q(value.dump());
}

// Unlike optionalText this does not throw on a wrong type: anything but an object gives an empty
// map. A null value keeps its name with an empty text, whereas textForm would have made it "null".
OrderedTextMap textMap(const Json* value)
{
    OrderedTextMap out;
    if (!value || !value->is_object())
        return out;
    for (auto it = value->begin(); it != value->end(); ++it)
        out.emplace_back(q(it.key()), it.value().is_null() ? QString() : textForm(it.value()));
    return out;
}

// `text` is complete only when `missing` is empty, since an unresolved placeholder leaves nothing
// in its place. `missing` may name an id twice.
struct Substitution {
    QString text;
    QStringList missing;
};

// Replaces placeholders in a single pass from left to right. Inserted values are not scanned
// again, so a value that itself contains "${input:x}" is passed on literally.
Substitution substitute(const QString& text, const InputValues& values)
{
    Substitution result;
    QString out;
    qsizetype last = 0;
    for (Placeholder p = nextPlaceholder(text, 0); p.start >= 0; p = nextPlaceholder(text, p.end)) {
        out += text.mid(last, p.start - last);
        // An unknown id yields an empty optional from the hash, so unknown, unset and empty values
        // are all reported as missing.
        const auto value = values.value(p.id);
        if (value && !value->isEmpty())
            out += *value;
        else
            result.missing << p.id;
        last = p.end;
    }
    // Copies the tail after the last placeholder; without placeholders `last` is still 0 and the
    // whole text is copied.
    out += text.mid(last);
    result.text = out;
    return result;
}

[[noreturn]] void missingInputs(const QString& id, const QStringList& missing)
{
    // The two-argument arg() replaces both markers at once, so a "%2" inside a server id is not
    // taken for a marker.
    throw McpConfigurationException(
        QStringLiteral("Server \"%1\" requires missing input values: %2. Please provide these values in the MCP settings.")
            .arg(id, missing.join(QStringLiteral(", "))));
}

// Succeeds for the whole map or throws. The loop runs to the end before throwing so that one
// message names the missing inputs of all entries, without repeats.
OrderedTextMap resolveMap(const QString& id, const OrderedTextMap& map, const InputValues& values)
{
    OrderedTextMap out;
    QStringList missing;
    for (const auto& [name, value] : map) {
        const Substitution s = substitute(value, values);
        for (const QString& m : s.missing)
            if (!missing.contains(m))
                missing << m;
        if (s.missing.isEmpty())
            out.emplace_back(name, s.text);
    }
    if (!missing.isEmpty())
        missingInputs(id, missing);
    return out;
}

// Maps accepted spellings to the four names the rest of the class compares with, ignoring case and
// outer spaces: " Streamable-HTTP " becomes "http". An unknown name gives nullopt, leaving the
// caller to report it as written.
std::optional<QString> normalisedTransport(const QString& written)
{
    const QString name = written.toLower().trimmed();
    if (name == QLatin1String("stdio") || name == QLatin1String("standard") || name == QLatin1String("stdin")
        || name == QLatin1String("pipe"))
        return QStringLiteral("stdio");
    if (name == QLatin1String("sse") || name == QLatin1String("server-sent-events") || name == QLatin1String("eventsource"))
        return QStringLiteral("sse");
    if (name == QLatin1String("http") || name == QLatin1String("https") || name == QLatin1String("rest")
        || name == QLatin1String("streamable-http"))
        return QStringLiteral("http");
    if (name == QLatin1String("bundled_isolate"))
        return QStringLiteral("bundled_isolate");
    return std::nullopt;
}

bool isHttpUrl(const QString& text)
{
    // Strict mode rejects malformed text, where the tolerant default would try to repair it.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

}  // namespace

// Matches the words anywhere in the name and in any case, so "Authorization" counts through
// "auth", and "KEYBOARD_LAYOUT" counts too through "key".
bool isSecretName(const QString& name)
{
    static const char* const words[] = {"auth", "key", "token", "secret", "password"};
    for (const char* word : words)
        if (name.contains(QLatin1String(word), Qt::CaseInsensitive))
            return true;
    return false;
}

// An id used twice is listed twice.
QStringList placeholderIds(const QString& text)
{
    QStringList ids;
    for (Placeholder p = nextPlaceholder(text, 0); p.start >= 0; p = nextPlaceholder(text, p.end))
        ids << p.id;
    return ids;
}

// A null `raw` is replaced by an empty object, because the body and later methods dereference
// m_raw unchecked. The `enabled` argument decides the state; an "enabled" key in the raw entry is
// not consulted here.
McpServerConfig::McpServerConfig(QString id, QString type, std::shared_ptr<Json> raw, std::optional<QString> command,
                                 std::optional<QStringList> args, std::optional<QString> workingDirectory, bool enabled)
    : m_id(std::move(id)), m_type(std::move(type)), m_command(std::move(command)), m_args(std::move(args)),
      m_workingDirectory(std::move(workingDirectory)), m_raw(raw ? std::move(raw) : std::make_shared<Json>(Json::object())),
      m_enabled(enabled)
{
    const Json& entry = *m_raw;
    m_url = optionalText(entry, "url");
    // The id stands in for an absent or null name, but an empty name is kept.
    m_name = optionalText(entry, "name").value_or(m_id);
    // The results of these two calls are dropped; they are made for the type check, which throws
    // when the member is present and not a string.
    optionalText(entry, "version");
    optionalText(entry, "gallery");
    m_headers = textMap(member(entry, "headers"));
    // "env" wins over "environment" even when it is an empty object; a null "env" counts as absent
    // and lets "environment" through.
    const Json* env = member(entry, "env");
    m_env = textMap(env ? env : member(entry, "environment"));
}

// Validates one entry and stops at the first problem. A blank id is refused, but an accepted id is
// kept untrimmed.
McpServerConfig McpServerConfig::fromJson(const QString& id, const Json& entry)
{
    if (id.trimmed().isEmpty())
        throw McpConfigurationException(QStringLiteral("Server ID cannot be empty."));

    // A present but blank "transport" does not fall back to "type".
    const char* transportKey = member(entry, "transport") ? "transport" : "type";
    const std::optional<QString> written = optionalText(entry, transportKey);
    if (!written || written->trimmed().isEmpty())
        throw McpConfigurationException(
            QStringLiteral("Server \"%1\" is missing a \"transport\" or \"type\" field.").arg(id));
    // The normalised name becomes the type, while the raw entry keeps the written spelling, and
    // toJson writes that back.
    const std::optional<QString> type = normalisedTransport(*written);
    if (!type)
        throw McpConfigurationException(
            QStringLiteral("Unsupported transport type \"%1\". Supported types: stdio, sse, http.").arg(*written));

    // Read before the transport is looked at, so a "command" of the wrong type is an error for an
    // http server as well.
    const std::optional<QString> command = optionalText(entry, "command");
    if (*type == QLatin1String("stdio") || *type == QLatin1String("bundled_isolate")) {
        if (!command || command->trimmed().isEmpty())
            throw McpConfigurationException(
                QStringLiteral("Server \"%1\" with %2 transport requires a non-empty \"command\" field.").arg(id, *type));
    } else {
        // This url is read just for validation; the constructor takes its own from the raw entry.
        const std::optional<QString> url = optionalText(entry, "url");
        if (!url || url->trimmed().isEmpty())
            throw McpConfigurationException(
                QStringLiteral("Server \"%1\" with %2 transport requires a non-empty \"url\" field.").arg(id, *type));
        if (!isHttpUrl(*url))
            throw McpConfigurationException(
                QStringLiteral("Server \"%1\" has invalid URL \"%2\". Must start with http:// or https://").arg(id, *url));
    }

    // Stays unset when "args" is absent, which differs from an empty list.
    std::optional<QStringList> args;
    if (const Json* value = member(entry, "args")) {
        if (!value->is_array())
            typeMismatch("args", "an array", *value);
        QStringList list;
        // Elements need not be strings: ["-p", 8080, null] becomes "-p", "8080", "null".
        for (const Json& element : *value)
            list << textForm(element);
        args = list;
    }
    const std::optional<QString> cwd = optionalText(entry, "cwd");
    bool enabled = true;
    if (const Json* value = member(entry, "enabled")) {
        if (!value->is_boolean())
            typeMismatch("enabled", "a boolean", *value);
        enabled = value->get<bool>();
    }
    // The entry is copied, so the result does not depend on the caller's document staying alive.
    return McpServerConfig(id, *type, std::make_shared<Json>(entry), command, args, cwd, enabled);
}

// fromJson already guarantees this for what it builds; the test matters for entries made through
// the constructor, which accepts any type and an absent command or url.
bool McpServerConfig::isSupported() const
{
    if (m_type == QLatin1String("sse") || m_type == QLatin1String("http"))
        return m_url && !m_url->isEmpty();
    if (m_type == QLatin1String("stdio") || m_type == QLatin1String("bundled_isolate"))
        return m_command && !m_command->isEmpty();
    return false;
}

// Covers the same three places the resolve methods fill in: header values, environment values and
// arguments. Placeholders in names, the command or the url are not collected. Repeated ids are
// kept.
QStringList McpServerConfig::referencedInputs() const
{
    QStringList ids;
    for (const auto& header : m_headers)
        ids << placeholderIds(header.second);
    for (const auto& variable : m_env)
        ids << placeholderIds(variable.second);
    if (m_args)
        for (const QString& arg : *m_args)
            ids << placeholderIds(arg);
    return ids;
}

McpServerConfig McpServerConfig::copyWith(bool enabled) const
{
    // The constructor reads url, headers and environment afresh from the shared raw entry, so
    // changes made through sharedRaw() appear in the copy. The name is carried over separately
    // below. The new state is not written to the raw entry, which the original still uses.
    McpServerConfig copy(m_id, m_type, m_raw, m_command, m_args, m_workingDirectory, enabled);
    (*m_raw)["name"] = m_name.toStdString();
    copy.m_name = m_name;
    return copy;
}

Json McpServerConfig::toJson() const
{
    // Works on a copy because objects sharing this raw entry may differ in their enabled state.
    // Command, arguments and working directory are written as the raw entry holds them, not from
    // the members.
    Json out = *m_raw;
    out["enabled"] = m_enabled;
    return out;
}

// Works like resolveMap for a plain list. An argument stays one argument even if the inserted
// value contains spaces; absent arguments give an empty list.
QStringList McpServerConfig::resolveArgs(const InputValues& values) const
{
    QStringList out;
    QStringList missing;
    if (m_args) {
        for (const QString& arg : *m_args) {
            const Substitution s = substitute(arg, values);
            for (const QString& m : s.missing)
                if (!missing.contains(m))
                    missing << m;
            if (s.missing.isEmpty())
                out << s.text;
        }
    }
    if (!missing.isEmpty())
        missingInputs(m_id, missing);
    return out;
}

OrderedTextMap McpServerConfig::resolveEnvironment(const InputValues& values) const
{
    return resolveMap(m_id, m_env, values);
}

OrderedTextMap McpServerConfig::resolveHeaders(const InputValues& values) const
{
    return resolveMap(m_id, m_headers, values);
}

// The id is trimmed before it is stored, and a space left inside it is refused.
McpInputConfig McpInputConfig::fromJson(const Json& map)
{
    const std::optional<QString> rawId = optionalText(map, "id");
    if (!rawId || rawId->trimmed().isEmpty())
        throw McpConfigurationException(QStringLiteral("Every input must include a non-empty \"id\"."));
    McpInputConfig input;
    input.id = rawId->trimmed();
    if (input.id.contains(QLatin1Char(' ')))
        throw McpConfigurationException(
            QStringLiteral("Input ID \"%1\" cannot contain spaces. Use hyphens or underscores instead.").arg(input.id));
    // An absent type means "string", but an empty one fails the check below. Case matters here,
    // unlike for transports: "Password" is refused.
    input.type = optionalText(map, "type").value_or(QStringLiteral("string")).trimmed();
    static const QStringList types{QStringLiteral("string"), QStringLiteral("password"), QStringLiteral("number"),
                                   QStringLiteral("boolean")};
    if (!types.contains(input.type))
        throw McpConfigurationException(
            QStringLiteral("Input \"%1\" has invalid type \"%2\". Valid types: string, password, number, boolean.")
                .arg(input.id, input.type));
    input.description = optionalText(map, "description");
    // An explicit flag overrides the type, so type "password" with "password": false is not marked
    // as a password. The type decides only when the flag is absent or null.
    if (const Json* value = member(map, "password")) {
        if (!value->is_boolean())
            typeMismatch("password", "a boolean", *value);
        input.password = value->get<bool>();
    } else {
        input.password = input.type == QLatin1String("password");
    }
    return input;
}

// The password flag is written even when it follows from the type, so reading back does not derive
// it again. An absent description is left out.
Json McpInputConfig::toJson() const
{
    Json out = Json::object();
    out["id"] = id.toStdString();
    out["type"] = type.toStdString();
    if (description)
        out["description"] = description->toStdString();
    out["password"] = password;
    return out;
}

McpConfiguration McpConfiguration::fromJsonString(const QString& text)
{
    Json document;
    try {
        document = Json::parse(text.toStdString());
    } catch (const Json::parse_error& e) {
        throw McpConfigurationException(QStringLiteral("Invalid JSON: ") + QString::fromUtf8(e.what()));
    }
    // The shape error thrown inside this block is caught below as well, so "[]" reports "Failed to
    // parse configuration: the configuration must be a JSON object, not an array". The handler for
    // McpConfigurationException must stay first, as that class derives from std::exception.
    try {
        if (!document.is_object())
            throw McpConfigurationException(
                QStringLiteral("the configuration must be a JSON object, not %1").arg(jsonTypeName(document)));
        return fromJson(document);
    } catch (const McpConfigurationException& e) {
        throw McpConfigurationException(QStringLiteral("Failed to parse configuration: ") + e.message());
    } catch (const std::exception& e) {
        throw McpConfigurationException(QStringLiteral("Failed to parse configuration: ") + QString::fromUtf8(e.what()));
    }
}

McpConfiguration McpConfiguration::fromJson(const Json& document)
{
    const Json* servers = document.is_object() ? member(document, "servers") : nullptr;
    // Counts the entries before they are filtered: a "servers" object with nothing but non-object
    // values passes here and gives an empty server list.
    if (!servers || !servers->is_object() || servers->empty())
        throw McpConfigurationException(QStringLiteral("Configuration must include at least one server."));
    McpConfiguration configuration;
    for (auto it = servers->begin(); it != servers->end(); ++it) {
        // Entries that are not objects are skipped silently, but an object that fails validation
        // rejects the whole configuration.
        if (it.value().is_object())
            configuration.servers.push_back(McpServerConfig::fromJson(q(it.key()), it.value()));
    }
    // Inputs are optional: when absent or not an array they are ignored.
    if (const Json* inputs = member(document, "inputs"); inputs && inputs->is_array()) {
        for (const Json& element : *inputs)
            if (element.is_object())
                configuration.inputs.push_back(McpInputConfig::fromJson(element));
    }
    return configuration;
}

Json McpConfiguration::toJson() const
{
    Json servers = Json::object();
    // `this->` is needed because the local `servers` hides the member. Servers are keyed by id, so
    // of two with the same id the later one remains.
    for (const McpServerConfig& server : this->servers)
        servers[server.id().toStdString()] = server.toJson();
    // Starting from an explicit array makes an empty list come out as [] and not as null.
    Json inputList = Json::array();
    for (const McpInputConfig& input : inputs)
        inputList.push_back(input.toJson());
    Json out = Json::object();
    out["servers"] = std::move(servers);
    out["inputs"] = std::move(inputList);
    return out;
}

QString McpConfiguration::toJsonText() const { return q(toJson().dump(2)); }

}  // namespace zarn

#pragma once

#include "../json.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace zarn {

// A list of name/value texts in document order (headers, environment).
using OrderedTextMap = std::vector<std::pair<QString, QString>>;
// Input ids to their values; a value may be absent.
using InputValues = QHash<QString, std::optional<QString>>;

class McpConfigurationException : public std::exception {
public:
    explicit McpConfigurationException(QString message) : m_message(std::move(message)), m_what(m_message.toUtf8()) {}
    const QString& message() const { return m_message; }
    QString userMessage() const { return QStringLiteral("Configuration error: ") + m_message; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};

class McpServerConfig {
public:
    // Builds an entry from a form or a read document. `raw` is shared with copies made by copyWith.
    McpServerConfig(QString id, QString type, std::shared_ptr<Json> raw, std::optional<QString> command = std::nullopt,
                    std::optional<QStringList> args = std::nullopt, std::optional<QString> workingDirectory = std::nullopt,
                    bool enabled = true);

    static McpServerConfig fromJson(const QString& id, const Json& entry);

    const QString& id() const { return m_id; }
    const QString& type() const { return m_type; }
    const std::optional<QString>& command() const { return m_command; }
    const std::optional<QStringList>& args() const { return m_args; }
    const std::optional<QString>& workingDirectory() const { return m_workingDirectory; }
    const Json& raw() const { return *m_raw; }
    std::shared_ptr<Json> sharedRaw() const { return m_raw; }
    bool enabled() const { return m_enabled; }
    const OrderedTextMap& headers() const { return m_headers; }
    const OrderedTextMap& env() const { return m_env; }
    const std::optional<QString>& url() const { return m_url; }
    const QString& name() const { return m_name; }

    bool isSupported() const;
    QStringList referencedInputs() const;

    // A copy with another `enabled`; it writes the display name into the shared raw entry.
    McpServerConfig copyWith(bool enabled) const;
    Json toJson() const;

    QStringList resolveArgs(const InputValues& values) const;
    OrderedTextMap resolveEnvironment(const InputValues& values) const;
    OrderedTextMap resolveHeaders(const InputValues& values) const;

private:
    QString m_id;
    QString m_type;
    std::optional<QString> m_command;
    std::optional<QStringList> m_args;
    std::optional<QString> m_workingDirectory;
    std::shared_ptr<Json> m_raw;
    bool m_enabled = true;
    OrderedTextMap m_headers;
    OrderedTextMap m_env;
    std::optional<QString> m_url;
    QString m_name;
};

struct McpInputConfig {
    QString id;
    QString type = QStringLiteral("string");
    std::optional<QString> description;
    bool password = false;

    static McpInputConfig fromJson(const Json& map);
    Json toJson() const;
    bool operator==(const McpInputConfig&) const = default;
};

class McpConfiguration {
public:
    McpConfiguration() = default;
    McpConfiguration(std::vector<McpServerConfig> servers, std::vector<McpInputConfig> inputs)
        : servers(std::move(servers)), inputs(std::move(inputs))
    {
    }

    static McpConfiguration fromJsonString(const QString& text);
    static McpConfiguration fromJson(const Json& document);
    Json toJson() const;
    // The stored form: two-space indentation.
    QString toJsonText() const;

    std::vector<McpServerConfig> servers;
    std::vector<McpInputConfig> inputs;
};

// The input ids named by "${input:ID}" placeholders in a text, left to right.
QStringList placeholderIds(const QString& text);

// Whether a header or environment name says its value is a secret ("Authorization", "X-API-KEY",
// "GITHUB_TOKEN", ...): such values are kept in the secure store and hidden on screen.
bool isSecretName(const QString& name);

}  // namespace zarn

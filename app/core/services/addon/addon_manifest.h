#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace zarn {

// The lifecycle state of an add-on; the names are its stored form.
enum class AddonState {
    notInstalled,
    downloading,
    installing,
    installed,
    enabling,
    enabled,
    disabling,
    disabled,
    updating,
    uninstalling,
    error,
};

QString addonStateName(AddonState state);
std::optional<AddonState> addonStateFromName(const QString& name);

enum class AddonType { system, mcpServer };

// One value of an add-on's configuration form.
struct AddonConfigField {
    QString key;
    QString label;
    QString type;  // "url", "string", "secure_string", "number"
    QString description;
    bool required = false;
    std::optional<QString> defaultValue;

    bool operator==(const AddonConfigField&) const = default;
};

// The MCP server an add-on brings: the id its entry takes in the MCP configuration and its transport;
// the other four values are carried for the add-on screens and read by nothing here.
struct AddonMcpServerConfig {
    bool autoConnect = true;
    bool bundled = false;
    QString serverId;
    QString transport;
    std::optional<QString> command;
    QStringList args;

    bool operator==(const AddonMcpServerConfig&) const = default;
};

// The fixed description of one add-on.
struct AddonManifest {
    QString id;
    QString name;
    QString version;
    AddonType type = AddonType::system;
    QString author;
    QString description;
    QStringList capabilities;
    QStringList permissions;
    QStringList dependencies;
    std::vector<AddonConfigField> configFields;
    std::optional<AddonMcpServerConfig> mcpServer;

    bool operator==(const AddonManifest&) const = default;
};

}  // namespace zarn

#pragma once

#include "../errors/exceptions.h"
#include "../json.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace zarn {

// A catalogue reply or a package manifest that does not have the expected shape: a required key
// missing, null or of another type, a list item of the wrong type, or a date that is not ISO-8601.
class RecordFormatException : public AppException {
public:
    using AppException::AppException;
};

// One environment variable that a package's server reads ("default" in JSON is `defaultValue`).
struct McpEnvVar {
    QString key;
    QString label;
    QString type;
    bool required = false;
    bool secure = false;
    std::optional<QString> description;
    std::optional<QString> defaultValue;
    QStringList options;

    static McpEnvVar fromJson(const Json& json);
    Json toJson() const;
    QString toString() const;
    bool operator==(const McpEnvVar&) const = default;
};

// The configurable environment of a package.
struct McpConfigSchema {
    std::vector<McpEnvVar> env;

    static McpConfigSchema fromJson(const Json& json);
    Json toJson() const;
    QString toString() const;
    bool operator==(const McpConfigSchema&) const = default;
};

// How a package's server is started; only the "node" runtime can be launched.
struct McpRuntimeConfig {
    QString type;
    QString entry;  // relative to the package folder
    QStringList args;

    static McpRuntimeConfig fromJson(const Json& json);
    Json toJson() const;
    QString toString() const;
    bool operator==(const McpRuntimeConfig&) const = default;
};

// The manifest "zarn.manifest.json" of a package archive and of an installed package folder.
struct McpManifest {
    QString id;
    QString version;
    QString name;
    QString description;
    QString author;
    std::optional<QString> homepage;
    std::optional<QString> license;
    QString minZarnVersion;
    McpRuntimeConfig runtime;
    std::optional<McpConfigSchema> config;

    static McpManifest fromJson(const Json& json);
    Json toJson() const;
    QString toString() const;
    bool operator==(const McpManifest&) const = default;
    // Whether the server needs values before it runs: a "config" block with a non-empty "env" list.
    bool needsConfiguration() const { return config && !config->env.empty(); }
};

// One entry of the marketplace catalogue.
struct MarketplacePackage {
    QString id;
    QString name;
    QString description;
    QString version;
    QString author;
    std::optional<QString> iconUrl;
    bool isVerified = false;
    qint64 downloadCount = 0;
    double rating = 0.0;

    static MarketplacePackage fromJson(const Json& json);
    Json toJson() const;
    QString toString() const;
    bool operator==(const MarketplacePackage&) const = default;
};

// A catalogue entry with its readme, manifest and download.
struct MarketplacePackageDetails {
    MarketplacePackage package;
    QString readme;
    McpManifest manifest;
    QString downloadUrl;
    qint64 size = 0;
    QDateTime updatedAt;

    static MarketplacePackageDetails fromJson(const Json& json);
    Json toJson() const;
    QString toString() const;
    bool operator==(const MarketplacePackageDetails&) const = default;
};

// One server the registry offers: shipped with the application or installed from the marketplace.
struct McpServerDefinition {
    QString id;
    QString name;
    QString description;
    bool isBundled = false;
    bool isInstalled = false;
    std::optional<QString> iconPath;
    std::optional<McpManifest> manifest;
    bool needsConfiguration = false;

    QString toString() const;
    bool operator==(const McpServerDefinition&) const = default;
};

}  // namespace zarn

#pragma once

#include <QHash>
#include <QString>

namespace zarn {

// Typed access to the ".env" asset, read once at the very start.
class EnvironmentService {
public:
    // The packaged asset; the variable ZARN_ENV_FILE names another file (tests, benchmarks).
    static QString defaultPath();

    // Throws EnvironmentException when the file is missing or empty.
    void init(const QString& path = defaultPath());
    // Loads settings from text, as if read from a file (tests).
    void loadFromText(const QString& text);
    bool isLoaded() const { return m_loaded; }

    bool enableAnalytics() const;
    int mcpServerTimeout() const;
    bool debugMode() const;
    QString backendApiUrl() const;
    // The maker's web portal (browser sign-in, key pages).
    QString portalUrl() const;
    QString appEnv() const;
    bool isProduction() const;
    QString logLevel() const;
    // The public host name whose resolution tells the local assistant server that the internet is
    // reachable.
    QString internetCheckHost() const;

    static QHash<QString, QString> parse(const QString& text);

private:
    QString value(const char* name, const QString& fallback) const;

    bool m_loaded = false;
    QHash<QString, QString> m_values;
};

}  // namespace zarn

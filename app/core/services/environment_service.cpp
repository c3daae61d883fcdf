/*
 * Reads NAME=value settings from a file or Qt resource into a hash and serves them through typed
 * getters. init() checks the file and passes its text to loadFromText(), which parses it and marks
 * the service loaded; before that the getters throw. Each getter hands value() its own default,
 * used when the name is absent.
 */
#include "environment_service.h"

#include "../errors/exceptions.h"

#include <QFile>

namespace zarn {

QString EnvironmentService::defaultPath()
{
    const QString overridden = qEnvironmentVariable("ZARN_ENV_FILE");
    return overridden.isEmpty() ? QStringLiteral(":/assets/.env") : overridden;
}

void EnvironmentService::init(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        throw EnvironmentException(QStringLiteral("Environment file not found: %1").arg(path));
    if (!file.open(QIODevice::ReadOnly))
        throw EnvironmentException(QStringLiteral("Environment file cannot be read: %1").arg(path));
    const QString text = QString::fromUtf8(file.readAll());
    // Text of nothing but blanks fails here, while a file holding only comments passes and leaves
    // the getters on their defaults.
    if (text.trimmed().isEmpty())
        throw EnvironmentException(QStringLiteral("Environment file is empty: %1").arg(path));
    loadFromText(text);
}

void EnvironmentService::loadFromText(const QString& text)
{
    // Replaces the whole table, so names from an earlier load do not linger.
    m_values = parse(text);
    m_loaded = true;
}

QHash<QString, QString> EnvironmentService::parse(const QString& text)
{
    QHash<QString, QString> values;
    for (QString line : text.split(QLatin1Char('\n'))) {
        // Trimming also drops the carriage return that a CRLF file leaves after the split.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1String("export ")))
            line = line.mid(7).trimmed();
        // The first equals sign splits the line: A=b=c gives A the value b=c.
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString name = line.left(eq).trimmed();
        QString value = line.mid(eq + 1).trimmed();
        if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\''))) {
            const QChar quote = value.front();
            // Text after the closing quote is dropped, so "a # b" # note yields a # b. Without a
            // closing quote the value stays as written, opening quote included.
            const int close = value.indexOf(quote, 1);
            if (close > 0) {
                value = value.mid(1, close - 1);
                if (quote == QLatin1Char('"'))
                    value.replace(QLatin1String("\\n"), QLatin1String("\n"));
            }
        } else {
            // An unquoted value ends at a comment that follows a blank.
            const int comment = value.indexOf(QLatin1String(" #"));
            if (comment >= 0)
                value = value.left(comment).trimmed();
        }
        // A repeated name keeps its last value.
        values.insert(name, value);
    }
    return values;
}

QString EnvironmentService::value(const char* name, const QString& fallback) const
{
    if (!m_loaded)
        throw EnvironmentException(QStringLiteral("EnvironmentService is not initialized"));
    // A name present with an empty value returns the empty string, not the fallback.
    return m_values.value(QString::fromLatin1(name), fallback);
}

bool EnvironmentService::enableAnalytics() const
{
    return value("ENABLE_ANALYTICS", QStringLiteral("false")) == QLatin1String("true");
}

int EnvironmentService::mcpServerTimeout() const
{
    // Text that is not a decimal int, such as 30s or an empty value, also gives 30000.
    bool ok = false;
    const int parsed = value("MCP_SERVER_TIMEOUT", QStringLiteral("30000")).toInt(&ok, 10);
    return ok ? parsed : 30000;
}

bool EnvironmentService::debugMode() const { return value("DEBUG_MODE", QStringLiteral("true")) == QLatin1String("true"); }

QString EnvironmentService::backendApiUrl() const
{
    return value("BACKEND_API_URL", QStringLiteral("http://127.0.0.1:8080"));
}

QString EnvironmentService::portalUrl() const
{
    return value("PORTAL_URL", QStringLiteral("https://portal.zarn.app"));
}

QString EnvironmentService::appEnv() const { return value("APP_ENV", QStringLiteral("development")); }

bool EnvironmentService::isProduction() const { return appEnv() == QLatin1String("production"); }

QString EnvironmentService::logLevel() const { return value("LOG_LEVEL", QStringLiteral("debug")); }

QString EnvironmentService::internetCheckHost() const { return value("INTERNET_CHECK_HOST", QStringLiteral("example.com")); }

}  // namespace zarn

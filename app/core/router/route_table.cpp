/*
 * Holds the application's fixed route tree and translates between locations and routes in both
 * directions. The constructor builds the tree once. match() cuts a path into segments and lets
 * matchRoute descend from each top-level route until a route uses up the last segment, collecting
 * the chain and its parameters on the way back. namedLocation() goes the other way: it takes the
 * pattern collectNames built for a name and fills in the parameters. A match points into the
 * table's own route definitions, so it must not outlive the table.
 */
#include "core/router/route_table.h"

#include <QUrl>

namespace zarn {

namespace {

RouteDefinition route(QString path, QString name, QString page, bool inShell,
                      std::vector<RouteDefinition> children = {})
{
    return RouteDefinition{std::move(path), std::move(name), std::move(page), inShell, std::move(children)};
}

// Empty parts are dropped, so "/" gives no segments at all and "/projects//abc" gives the same two
// as "/projects/abc".
QStringList segments(const QString& path) { return path.split(QLatin1Char('/'), Qt::SkipEmptyParts); }

// An absolute child ignores its parent's pattern. The root needs its own case, since "/" and "x"
// would otherwise join to "//x"; "/projects" and ":id" give "/projects/:id".
QString joinPattern(const QString& parent, const QString& child)
{
    if (child.startsWith(QLatin1Char('/')))
        return child;
    return parent == QLatin1String("/") ? QLatin1Char('/') + child : parent + QLatin1Char('/') + child;
}

// Tries `definition` against the location's segments from `at`; on success fills `out` with the
// chain down to the route that consumed every segment.
bool matchRoute(const RouteDefinition& definition, const QString& parentPattern, const QStringList& location,
                qsizetype at, RouteMatch& out)
{
    const QString pattern = joinPattern(parentPattern, definition.path);
    // A path starting with "/" is absolute: it matches from the location's start.
    const qsizetype start = definition.path.startsWith(QLatin1Char('/')) ? 0 : at;
    const QStringList own = segments(definition.path);
    // This check must come before the loop, which indexes the location without testing its bounds.
    if (start + own.size() > location.size())
        return false;
    // Parameters are gathered locally and reach `out` only on success, so a branch that fails
    // leaves nothing behind for the next sibling.
    QMap<QString, QString> parameters;
    for (qsizetype i = 0; i < own.size(); ++i) {
        const QString& want = own[i];
        const QString& got = location[start + i];
        // A parameter takes whatever segment stands there, so it would also accept "create"; a
        // fixed segment must be equal, case included. The value is decoded after the split, so an
        // encoded slash stays within its one segment.
        if (want.startsWith(QLatin1Char(':')))
            parameters.insert(want.mid(1), QUrl::fromPercentEncoding(got.toUtf8()));
        else if (want != got)
            return false;
    }
    const qsizetype end = start + own.size();
    // Rebuilt from the location and not from the pattern, so for ":id" under "/projects" it reads
    // "/projects/abc". The segments keep their encoding here, unlike the parameter values.
    const QString matched = QLatin1Char('/') + location.mid(0, end).join(QLatin1Char('/'));
    MatchedRoute self{&definition, pattern, matched};
    // Only a route that ends exactly at the last segment is the page. The "/" route has no
    // segments of its own, so it ends at 0 and matches only the empty location.
    if (end == location.size()) {
        // The innermost route is added first and each caller puts itself in front while the
        // recursion returns, which leaves the outermost route at the head of the list.
        out.routes.prepend(self);
        out.pathParameters.insert(parameters);
        return true;
    }
    for (const RouteDefinition& child : definition.children) {
        if (!child.path.startsWith(QLatin1Char('/')) && matchRoute(child, pattern, location, end, out)) {
            out.routes.prepend(self);
            // If a parent and a child used the same parameter name, the parent's value would win,
            // because it is inserted later.
            out.pathParameters.insert(parameters);
            return true;
        }
    }
    return false;
}

// Walks parents before children, which gives the declaration order namedPatterns promises and lets
// each child extend its parent's finished pattern.
void collectNames(const RouteDefinition& definition, const QString& parentPattern,
                  QList<std::pair<QString, QString>>& out)
{
    const QString pattern = joinPattern(parentPattern, definition.path);
    out.append({definition.name, pattern});
    for (const RouteDefinition& child : definition.children)
        collectNames(child, pattern, out);
}

}  // namespace

QString canonicalPath(const QString& path)
{
    QString result = path;
    // The size test keeps the last slash, so "///" ends as "/" and not as an empty text. Slashes
    // inside the path are left alone.
    while (result.size() > 1 && result.endsWith(QLatin1Char('/')))
        result.chop(1);
    if (result.isEmpty())
        return QStringLiteral("/");
    if (!result.startsWith(QLatin1Char('/')))
        result.prepend(QLatin1Char('/'));
    return result;
}

RouteTable::RouteTable()
{
    // Order matters: "create" before ":id", "/addons/wazuh" its own route beside "/addons".
    m_routes = {
        route(QStringLiteral("/onboarding"), QStringLiteral("onboarding"), QStringLiteral("OnboardingWizardScreen"), false),
        route(QStringLiteral("/"), QStringLiteral("home"), QStringLiteral("HomeScreenView"), true),
        route(QStringLiteral("/chat"), QStringLiteral("chat"), QStringLiteral("ChatScreen"), true),
        route(QStringLiteral("/projects"), QStringLiteral("projects"), QStringLiteral("ProjectsScreen"), true,
              {route(QStringLiteral("create"), QStringLiteral("create-project"), QStringLiteral("CreateProjectWizardScreen"), true),
               route(QStringLiteral(":id"), QStringLiteral("project-detail"), QStringLiteral("ProjectDetailScreen"), true)}),
        route(QStringLiteral("/files"), QStringLiteral("files"), QStringLiteral("FilesScreen"), true),
        route(QStringLiteral("/team"), QStringLiteral("team"), QStringLiteral("EmployeesScreen"), true,
              {route(QStringLiteral(":id"), QStringLiteral("employee-detail"), QStringLiteral("EmployeeDetailScreen"), true)}),
        route(QStringLiteral("/addons"), QStringLiteral("addons"), QStringLiteral("AddonsScreen"), true),
        route(QStringLiteral("/addons/wazuh"), QStringLiteral("wazuh-monitor"), QStringLiteral("WazuhMonitorScreen"), true),
        route(QStringLiteral("/settings"), QStringLiteral("settings"), QStringLiteral("SettingsScreen"), false,
              {route(QStringLiteral("addons/config/:id"), QStringLiteral("addon-config"), QStringLiteral("AddonConfigurationScreen"), false),
               route(QStringLiteral("api-keys"), QStringLiteral("settings-api-keys"), QStringLiteral("ApiKeyManagementScreen"), false),
               route(QStringLiteral("system-prompt"), QStringLiteral("settings-system-prompt"), QStringLiteral("SystemPromptSettingsScreen"), false),
               route(QStringLiteral("summary"), QStringLiteral("settings-summary"), QStringLiteral("SummarySettingsScreen"), false),
               route(QStringLiteral("mcp"), QStringLiteral("settings-mcp-nested"), QStringLiteral("EnhancedMultiMcpScreen"), false),
               route(QStringLiteral("marketplace"), QStringLiteral("settings-mcp-marketplace"), QStringLiteral("MarketplaceScreen"), false),
               route(QStringLiteral("voice"), QStringLiteral("settings-voice-nested"), QStringLiteral("VoiceSettingsScreen"), false)}),
        route(QStringLiteral("/debug/backend"), QStringLiteral("backend-test"), QStringLiteral("BackendDiagnosticsScreen"), false),
        route(QStringLiteral("/mcp-tester"), QStringLiteral("mcp-tester"), QStringLiteral("McpTesterScreen"), false),
    };
}

// "/projects/create/" becomes the segments "projects" and "create". "/projects" uses the first,
// then its child "create" uses the second, so the chain has two routes. "/projects/create/x" finds
// no route, because neither child has children of its own.
RouteMatch RouteTable::match(const QString& path) const
{
    const QStringList location = segments(canonicalPath(path));
    for (const RouteDefinition& definition : m_routes) {
        // Each top-level route starts with a fresh result, and the first one that matches ends the
        // search.
        RouteMatch result;
        if (matchRoute(definition, QString(), location, 0, result))
            return result;
    }
    return {};
}

QList<std::pair<QString, QString>> RouteTable::namedPatterns() const
{
    QList<std::pair<QString, QString>> out;
    for (const RouteDefinition& definition : m_routes)
        collectNames(definition, QString(), out);
    return out;
}

// "project-detail" with id "a b" gives "/projects/a%20b", which match() decodes back to "a b". The
// first route with the name decides, even when its parameters are incomplete.
std::optional<QString> RouteTable::namedLocation(const QString& name, const QMap<QString, QString>& pathParameters) const
{
    for (const auto& [routeName, pattern] : namedPatterns()) {
        if (routeName != name)
            continue;
        QStringList out;
        for (const QString& segment : segments(pattern)) {
            if (!segment.startsWith(QLatin1Char(':'))) {
                out << segment;
                continue;
            }
            const auto value = pathParameters.constFind(segment.mid(1));
            // An empty value counts as missing: it would leave an empty segment, which segments()
            // drops, and the location would then lead to another route.
            if (value == pathParameters.constEnd() || value->isEmpty())
                return std::nullopt;
            out << QString::fromUtf8(QUrl::toPercentEncoding(*value));
        }
        // For the home route `out` is empty and the result is just "/".
        return QLatin1Char('/') + out.join(QLatin1Char('/'));
    }
    return std::nullopt;
}

}  // namespace zarn

#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <optional>
#include <vector>

namespace zarn {

// One declared route: its path (relative to its parent unless it starts with "/"), its name, the
// page it builds and the routes declared under it.
struct RouteDefinition {
    QString path;
    QString name;
    QString page;  // the QML page type
    bool inShell = false;
    std::vector<RouteDefinition> children;
};

// One route of a matched location, from the outermost to the page shown on top.
struct MatchedRoute {
    const RouteDefinition* route = nullptr;
    QString fullPath;          // the declared pattern from the root: "/projects/:id"
    QString matchedLocation;   // the part of the location it matched: "/projects/abc"
};

struct RouteMatch {
    QList<MatchedRoute> routes;          // empty: no route matches
    QMap<QString, QString> pathParameters;  // decoded
    bool isEmpty() const { return routes.isEmpty(); }
};

// The application's routes in declaration order: "/onboarding", the shell routes, "/settings" with
// its sub-pages, "/debug/backend", "/mcp-tester".
class RouteTable {
public:
    RouteTable();

    const std::vector<RouteDefinition>& routes() const { return m_routes; }

    // The routes that a location's path (no query, no fragment) matches; the first declared route
    // wins where a fixed segment and a parameter compete.
    RouteMatch match(const QString& path) const;

    // The location of a named route with its path parameters filled in (encoded); none for an
    // unknown name or a missing parameter.
    std::optional<QString> namedLocation(const QString& name, const QMap<QString, QString>& pathParameters) const;

    // Every route name with its full pattern, in declaration order.
    QList<std::pair<QString, QString>> namedPatterns() const;

private:
    std::vector<RouteDefinition> m_routes;
};

// "/projects/" -> "/projects", "" -> "/".
QString canonicalPath(const QString& path);

}  // namespace zarn

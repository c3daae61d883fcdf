#pragma once

#include "core/router/route_table.h"

#include <QCoroTask>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace zarn {

class SecureStorageService;

// What a page knows of the route that built it.
struct RouterState {
    QString fullLocation;     // path, query and fragment as the router holds them
    QString path;             // the declared path of the route: ":id"
    QString fullPath;         // the declared pattern from the root: "/projects/:id"
    QString matchedLocation;  // "/projects/abc"
    QString name;             // the route name
    QString pageKey;
    QMap<QString, QString> pathParameters;
    QVariantMap toMap() const;
};

// One page on a navigator: a route's page, or the error page.
struct RoutePage {
    QString page;  // the QML page type; "ErrorScreen" for the error page
    bool inShell = false;
    RouterState state;
    QString argument;  // the path parameter "id" for pages that take one
    QString error;     // why the error page is shown
};

// The application's URL router: go (replace the pages with those of a location), push (stack the
// location's page on top), go by route name, pop. Before every navigation it awaits the redirect
// (the onboarding gate) for the target and for each location it redirects to; the newest of
// overlapping navigations wins, earlier ones stop where they are. A location that no route matches,
// more than 5 redirects or a redirect loop ends on the error page.
//
// QML sees `rootPages`: the pages of the root navigator, each a map {key, kind ("page", "shell" or
// "error"), page, url (the file of the page's QML type, "ShellPage" for a shell), argument, state,
// error}; a "shell" entry holds the shell's own `pages` and its `currentPath`.
class AppRouter : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList rootPages READ rootPages NOTIFY pagesChanged)
    Q_PROPERTY(QString location READ location NOTIFY pagesChanged)
    Q_PROPERTY(QString currentPath READ currentPath NOTIFY pagesChanged)
    Q_PROPERTY(bool canPop READ canPop NOTIFY pagesChanged)
    Q_PROPERTY(bool navigating READ navigating NOTIFY navigatingChanged)
public:
    // The redirect: none to let the navigation through, or the location to go to instead.
    using Redirect = std::function<QCoro::Task<std::optional<QString>>(RouterState)>;
    static constexpr int kRedirectLimit = 5;

    explicit AppRouter(Redirect redirect = {}, QObject* parent = nullptr);

    // The navigations, awaitable; each returns whether it completed (false: a newer one took over).
    QCoro::Task<bool> navigate(QString location, bool push = false);
    QCoro::Task<bool> goNamedAsync(QString name, QMap<QString, QString> pathParameters);

    // The same for QML, not awaited.
    Q_INVOKABLE void go(const QString& location);
    Q_INVOKABLE void push(const QString& location);
    Q_INVOKABLE void goNamed(const QString& name, const QVariantMap& pathParameters = {});
    // The location of a named route; empty (and logged) for an unknown name or a missing parameter.
    Q_INVOKABLE QString namedLocation(const QString& name, const QVariantMap& pathParameters = {}) const;
    // Closes the top page; false when there is nothing to close.
    Q_INVOKABLE bool pop();

    const QList<RoutePage>& pages() const { return m_pages; }
    QVariantList rootPages() const;
    QString location() const;
    QString currentPath() const;
    bool canPop() const { return m_pages.size() > 1; }
    bool navigating() const { return m_pending > 0; }
    // The router state of the page on top.
    RouterState currentState() const;

Q_SIGNALS:
    void pagesChanged();
    void navigatingChanged();

private:
    QList<RoutePage> pagesFor(const QString& location, const RouteMatch& match) const;
    QList<RoutePage> errorPages(const QString& location, const QString& error) const;
    void setPages(QList<RoutePage> pages);

    Redirect m_redirect;
    // Its own: the table is a constant that only the router reads.
    const RouteTable m_routes;
    QList<RoutePage> m_pages;
    quint64 m_generation = 0;
    quint64 m_pushCount = 0;
    int m_pending = 0;
};

// The onboarding gate: no redirect for "/onboarding" (whatever the query); otherwise both API keys
// are read from the secure store, one after the other, on every navigation, and a missing or empty
// key redirects to "/onboarding". A key that cannot be read counts as missing (logged).
class OnboardingGate {
public:
    // `store` is asked for the secure store on each navigation (the registry's by default).
    explicit OnboardingGate(std::function<SecureStorageService&()> store = {});
    QCoro::Task<std::optional<QString>> operator()(RouterState target) const;

private:
    std::function<SecureStorageService&()> m_store;
};

// The `routerProvider` entry: the application's router with the onboarding gate.
AppRouter* createAppRouter(QObject* parent = nullptr);

}  // namespace zarn

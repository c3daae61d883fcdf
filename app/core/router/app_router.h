#pragma once

#include "core/router/route_table.h"

#include <QCoroTask>
#include <QObject>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace zarn {

class SecureStorageService;

// What a page knows of the route that built it. QML reads the texts; the path parameters reach a
// page as its `argument`.
struct RouterState {
    Q_GADGET
    Q_PROPERTY(QString fullLocation MEMBER fullLocation)
    Q_PROPERTY(QString path MEMBER path)
    Q_PROPERTY(QString fullPath MEMBER fullPath)
    Q_PROPERTY(QString matchedLocation MEMBER matchedLocation)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString pageKey MEMBER pageKey)
public:
    QString fullLocation;     // path, query and fragment as the router holds them
    QString path;             // the declared path of the route: ":id"
    QString fullPath;         // the declared pattern from the root: "/projects/:id"
    QString matchedLocation;  // "/projects/abc"
    QString name;             // the route name
    QString pageKey;
    QMap<QString, QString> pathParameters;
    bool operator==(const RouterState&) const = default;
};

// One page on a navigator: a route's page, or the error page.
struct RoutePage {
    QString page;  // the QML page type; "ErrorScreen" for the error page
    bool inShell = false;
    RouterState state;
    QString argument;  // the path parameter "id" for pages that take one
    QString error;     // why the error page is shown
};

// What a page on a navigator is.
namespace PageKind {
Q_NAMESPACE
enum Kind {
    Page,   // a route's page
    Shell,  // the shell, with a navigator of its own over `pages`
    Error,  // the error page
};
Q_ENUM_NS(Kind)
}  // namespace PageKind

// One page of a navigator as QML builds it. `key` keeps a page across navigations; `url` is the file
// of the page's QML type. A shell holds its own pages and the path it shows.
struct NavigatorPage {
    Q_GADGET
    Q_PROPERTY(QString key MEMBER key)
    Q_PROPERTY(zarn::PageKind::Kind kind MEMBER kind)
    Q_PROPERTY(QString page MEMBER page)
    Q_PROPERTY(QUrl url MEMBER url)
    Q_PROPERTY(QString argument MEMBER argument)
    Q_PROPERTY(QString error MEMBER error)
    Q_PROPERTY(zarn::RouterState state MEMBER state)
    Q_PROPERTY(QList<zarn::NavigatorPage> pages MEMBER pages)
    Q_PROPERTY(QString currentPath MEMBER currentPath)
public:
    QString key;
    PageKind::Kind kind = PageKind::Page;
    QString page;
    QUrl url;
    QString argument;
    QString error;
    RouterState state;
    QList<NavigatorPage> pages;  // a shell's
    QString currentPath;         // a shell's
    // Written out: a defaulted one would ask whether a list of pages compares while this type is
    // still being defined.
    bool operator==(const NavigatorPage& other) const;
};

// The application's URL router: go (replace the pages with those of a location), push (stack the
// location's page on top), go by route name, pop. Before every navigation it awaits the redirect
// (the onboarding gate) for the target and for each location it redirects to; the newest of
// overlapping navigations wins, earlier ones stop where they are. A location that no route matches,
// more than 5 redirects or a redirect loop ends on the error page.
//
// QML sees `rootPages`: the pages of the root navigator; the shell's routes in a row share one shell
// page ("ShellPage"), which holds their pages.
class AppRouter : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<zarn::NavigatorPage> rootPages READ rootPages NOTIFY pagesChanged)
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
    QList<NavigatorPage> rootPages() const;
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

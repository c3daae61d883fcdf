/*
 * Resolves a location to a stack of pages, after awaiting a redirect that may send it elsewhere.
 * navigate() is the centre: go, push and the named forms end in it, and it hands its result to
 * setPages(), which replaces m_pages and signals QML. rootPages() derives the navigator's view
 * from m_pages on each read, folding shell pages together. m_generation decides which of several
 * overlapping navigations may still change the pages, and m_pending counts those unfinished. The
 * gate at the end supplies the redirect that createAppRouter() installs.
 */
#include "core/router/app_router.h"

#include "core/errors/exceptions.h"
#include "core/logging/logger_service.h"
#include "core/qml/qml_type_files.h"
#include "core/services/secure_storage_service.h"
#include "core/services/service_locator.h"
#include "core/utils/fire_and_forget.h"

#include <QPointer>
#include <QUrl>
#include <algorithm>
#include <exception>

namespace zarn {

namespace {

const QString kOnboarding = QStringLiteral("/onboarding");

// The path of a location: no query, no fragment.
QString pathOf(const QString& location)
{
    // A plain scan: a regular expression here compiled one at every start, before the first page.
    const auto end = std::find_if(location.cbegin(), location.cend(),
                                  [](QChar c) { return c == u'?' || c == u'#'; });
    // "/projects/abc?tab=1#top" is cut to "/projects/abc" before it is made canonical; without "?"
    // or "#" the scan ends at the end and the whole text is used.
    return canonicalPath(location.first(end - location.cbegin()));
}

QMap<QString, QString> toStringMap(const QVariantMap& map)
{
    QMap<QString, QString> out;
    // Values become text, so the number 7 from QML is passed on as "7"; a value with no text form
    // becomes an empty string.
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        out.insert(it.key(), it.value().toString());
    return out;
}

NavigatorPage navigatorPage(const RoutePage& page, PageKind::Kind kind)
{
    NavigatorPage entry;
    entry.key = page.state.pageKey;
    entry.kind = kind;
    entry.page = page.page;
    // The URL is empty when no module lists the page type. `pages` and `currentPath` stay empty,
    // as only a shell fills them.
    entry.url = QmlTypeFiles::url(page.page);
    entry.argument = page.argument;
    entry.error = page.error;
    entry.state = page.state;
    return entry;
}

}  // namespace

// Comparing `pages` calls this operator again for the nested entries, so a shell differs as soon
// as one page inside it does. A field added to the struct has to be added here too.
bool NavigatorPage::operator==(const NavigatorPage& other) const
{
    return key == other.key && kind == other.kind && page == other.page && url == other.url &&
           argument == other.argument && error == other.error && state == other.state && pages == other.pages &&
           currentPath == other.currentPath;
}

AppRouter::AppRouter(Redirect redirect, QObject* parent) : QObject(parent), m_redirect(std::move(redirect)) {}

// Gives one page per matched route in the order of the match, so the last one is on top. They
// share the full location and the path parameters, but each is keyed by its own matched part:
// moving from "/projects/abc" to "/projects/def" leaves a parent page keyed "/projects" with the
// same key.
QList<RoutePage> AppRouter::pagesFor(const QString& location, const RouteMatch& match) const
{
    QList<RoutePage> pages;
    for (const MatchedRoute& matched : match.routes) {
        RoutePage page;
        page.page = matched.route->page;
        page.inShell = matched.route->inShell;
        page.state.fullLocation = location;
        page.state.path = matched.route->path;
        page.state.fullPath = matched.fullPath;
        page.state.matchedLocation = matched.matchedLocation;
        page.state.name = matched.route->name;
        page.state.pageKey = matched.matchedLocation;
        page.state.pathParameters = match.pathParameters;
        if (matched.fullPath.contains(QLatin1String(":id")))
            page.argument = match.pathParameters.value(QStringLiteral("id"));
        pages << page;
    }
    return pages;
}

// The error page stands alone, outside the shell. The prefix keeps its key apart from that of a
// real page for the same location.
QList<RoutePage> AppRouter::errorPages(const QString& location, const QString& error) const
{
    RoutePage page;
    page.page = QStringLiteral("ErrorScreen");
    page.state.fullLocation = location;
    page.state.matchedLocation = pathOf(location);
    page.state.pageKey = QStringLiteral("error:") + location;
    page.error = error;
    return {page};
}

// The parameters are taken by value because the coroutine may still use them after its caller's
// strings are gone.
QCoro::Task<bool> AppRouter::navigate(QString location, bool push)
{
    // Taking a new number outdates the navigations still waiting: they compare their own number
    // after the await and return false.
    const quint64 generation = ++m_generation;
    ++m_pending;
    Q_EMIT navigatingChanged();
    // The router may go while its gate is being awaited (the application closing).
    const QPointer<AppRouter> self(this);
    // Runs on every way out of the coroutine, so m_pending goes down once for each time it went
    // up. The reference is to `self`, declared earlier and therefore destroyed later.
    struct Done {
        const QPointer<AppRouter>& router;
        ~Done()
        {
            if (!router)
                return;
            --router->m_pending;
            Q_EMIT router->navigatingChanged();
        }
    } done{self};

    QStringList visited{location};
    bool redirected = false;
    QString failure;
    while (m_redirect) {
        RouterState target;
        target.fullLocation = location;
        target.matchedLocation = pathOf(location);
        std::optional<QString> next;
        try {
            next = co_await m_redirect(target);
        } catch (...) {
            if (!self)
                co_return false;
            failure = QStringLiteral("Redirect failed: ") + exceptionText(std::current_exception());
            serviceLocator().get<LoggerService>().error(QStringLiteral("✗ Navigation to %1 failed").arg(pathOf(location)), failure);
            break;
        }
        if (!self || generation != m_generation)
            co_return false;  // a newer navigation took over, or the router is gone
        // A redirect to the location itself counts as letting it through, not as a loop.
        if (!next || *next == location)
            break;
        // With "/a" and "/b" visited, a redirect back to "/a" ends here with "/a => /b => /a" in
        // the message. `location` stays at "/b", and the error page is shown for that.
        if (visited.contains(*next)) {
            failure = QStringLiteral("redirect loop detected ") + (visited + QStringList{*next}).join(QStringLiteral(" => "));
            break;
        }
        visited << *next;
        // The first entry is the location asked for, so size - 1 is the number of redirects: five
        // pass, the sixth gives 7 - 1 = 6 and fails.
        if (visited.size() - 1 > kRedirectLimit) {
            failure = QStringLiteral("too many redirects ") + visited.join(QStringLiteral(" => "));
            break;
        }
        location = *next;
        redirected = true;
    }
    // The catch branch leaves the loop without comparing generations; this keeps a failed redirect
    // of an outdated navigation from replacing newer pages with its error page.
    if (generation != m_generation)
        co_return false;

    if (!failure.isEmpty()) {
        setPages(errorPages(location, failure));
        co_return true;
    }
    const RouteMatch match = m_routes.match(pathOf(location));
    if (match.isEmpty()) {
        setPages(errorPages(location, QStringLiteral("no routes for location: ") + location));
        co_return true;
    }
    QList<RoutePage> pages = pagesFor(location, match);
    // A redirected navigation replaces the pages: nothing the gate turned away stays reachable below.
    if (push && !redirected && !m_pages.isEmpty()) {
        // Only the top page of the match is stacked, not its parents. The counter makes the key
        // unique, such as "/projects/abc#push1", so the same location can be pushed twice.
        RoutePage top = pages.constLast();
        top.state.pageKey = top.state.matchedLocation + QStringLiteral("#push") + QString::number(++m_pushCount);
        QList<RoutePage> stacked = m_pages;
        stacked << top;
        setPages(stacked);
    } else {
        setPages(pages);
    }
    co_return true;
}

QCoro::Task<bool> AppRouter::goNamedAsync(QString name, QMap<QString, QString> pathParameters)
{
    // The lookup comes before navigate(), so a bad name does not raise m_generation and a
    // navigation already waiting goes on.
    const auto location = m_routes.namedLocation(name, pathParameters);
    if (!location) {
        // An unknown name or a missing parameter is the caller's mistake: nothing moves.
        serviceLocator().get<LoggerService>().error(QStringLiteral("✗ No route named \"%1\" with the parameters given").arg(name));
        co_return false;
    }
    co_return co_await navigate(*location);
}

void AppRouter::go(const QString& location) { fireAndForget(navigate(location)); }
void AppRouter::push(const QString& location) { fireAndForget(navigate(location, true)); }
void AppRouter::goNamed(const QString& name, const QVariantMap& pathParameters)
{
    fireAndForget(goNamedAsync(name, toStringMap(pathParameters)));
}

QString AppRouter::namedLocation(const QString& name, const QVariantMap& pathParameters) const
{
    const auto location = m_routes.namedLocation(name, toStringMap(pathParameters));
    if (!location) {
        serviceLocator().get<LoggerService>().error(QStringLiteral("✗ No route named \"%1\" with the parameters given").arg(name));
        return {};
    }
    return *location;
}

bool AppRouter::pop()
{
    if (!canPop())
        return false;
    // The pop wins over a navigation still waiting for its gate.
    ++m_generation;
    QList<RoutePage> pages = m_pages;
    pages.removeLast();
    // The location becomes that of the page now on top; a parent's page drops its child's parameters.
    const RoutePage& top = pages.constLast();
    // A pushed page has its own full location and gives that back. For any other page it is the
    // matched part: closing "/projects/abc" above its parent "/projects" makes the location
    // "/projects". canPop() has ensured that a page is left.
    const QString location = top.state.pageKey.contains(QLatin1String("#push")) ? top.state.fullLocation
                                                                                   : top.state.matchedLocation;
    for (RoutePage& page : pages)
        if (!page.state.pageKey.contains(QLatin1String("#push")))
            page.state.fullLocation = location;
    setPages(pages);
    return true;
}

void AppRouter::setPages(QList<RoutePage> pages)
{
    m_pages = std::move(pages);
    Q_EMIT pagesChanged();
}

RouterState AppRouter::currentState() const { return m_pages.isEmpty() ? RouterState{} : m_pages.constLast().state; }

QString AppRouter::location() const { return currentState().fullLocation; }

QString AppRouter::currentPath() const { return m_pages.isEmpty() ? QString() : pathOf(location()); }

QList<NavigatorPage> AppRouter::rootPages() const
{
    // Pages of the shell's routes in a row share one shell page, which carries its own navigator.
    QList<NavigatorPage> root;
    QList<NavigatorPage> shellPages;
    QString shellKey;
    QString shellPath;
    // Ends the current run of shell pages, if there is one, and adds it to the root as a single
    // entry. It has to run before a page outside the shell is added, to keep the order, and once
    // more after the loop for a run that reaches the top.
    auto closeShell = [&] {
        if (shellPages.isEmpty())
            return;
        NavigatorPage shell;
        shell.key = shellKey;
        shell.kind = PageKind::Shell;
        shell.page = QStringLiteral("ShellPage");
        shell.url = QmlTypeFiles::url(shell.page);
        shell.pages = shellPages;
        shell.currentPath = shellPath;
        root << shell;
        shellPages.clear();
    };
    for (const RoutePage& page : m_pages) {
        if (!page.inShell) {
            closeShell();
            root << navigatorPage(page, page.error.isEmpty() ? PageKind::Page : PageKind::Error);
            continue;
        }
        // A run at the bottom has the fixed key "shell", so the shell keeps its identity while the
        // pages inside change. A later run is named after its first page: shell "/a", plain "/b",
        // pushed shell "/c" give the keys "shell", "/b" and "shell@/c#push1".
        if (shellPages.isEmpty())
            shellKey = root.isEmpty() ? QStringLiteral("shell") : QStringLiteral("shell@") + page.state.pageKey;
        shellPages << navigatorPage(page, PageKind::Page);
        // Overwritten for each page, so the shell ends up with the path of the topmost page in its
        // run.
        shellPath = pathOf(page.state.fullLocation);
    }
    closeShell();
    return root;
}

OnboardingGate::OnboardingGate(std::function<SecureStorageService&()> store) : m_store(std::move(store))
{
    // The default looks up the registry when called, not here, so the gate can be built before the
    // store is registered.
    if (!m_store)
        m_store = [] () -> SecureStorageService& { return serviceLocator().get<SecureStorageService>(); };
}

QCoro::Task<std::optional<QString>> OnboardingGate::operator()(RouterState target) const
{
    // Checked before any key is read. Otherwise "/onboarding?step=2" with a key missing would be
    // redirected to plain "/onboarding" and lose its query.
    if (target.matchedLocation == kOnboarding)
        co_return std::nullopt;
    std::optional<QString> geminiKey;
    std::optional<QString> zarnKey;
    try {
        // m_store is used only before the first suspension, so the gate can resume after the
        // router, and the copy of the gate it held, are gone.
        SecureStorageService& store = m_store();
        // Both reads are under way at once (tasks start eagerly): one round trip to the keyring, not two.
        // Both are awaited before any failure is handled, so neither outlives this gate.
        QCoro::Task<std::optional<QString>> geminiRead = store.getGeminiApiKey();
        QCoro::Task<std::optional<QString>> zarnRead = store.getZarnApiKey();
        // Holds the first failure while the second read is still awaited; rethrowing it afterwards
        // leads to the outer catch, which also handles a store that cannot be obtained.
        std::exception_ptr failure;
        try {
            geminiKey = co_await geminiRead;
        } catch (...) {
            failure = std::current_exception();
        }
        try {
            zarnKey = co_await zarnRead;
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
        if (failure)
            std::rethrow_exception(failure);
    } catch (...) {
        // Unknown keys are missing keys: the user lands on onboarding instead of a half-open app.
        serviceLocator().get<LoggerService>().warning(
            QStringLiteral("⚠ Could not read the API keys; showing onboarding"), exceptionText(std::current_exception()));
        co_return kOnboarding;
    }
    // A stored but empty key counts as missing, and one missing key of the two is enough to
    // redirect.
    if (!geminiKey || geminiKey->isEmpty() || !zarnKey || zarnKey->isEmpty())
        co_return kOnboarding;
    co_return std::nullopt;
}

AppRouter* createAppRouter(QObject* parent)
{
    OnboardingGate gate;
    // The lambda holds its own copy of the gate, which lives as long as the router's redirect.
    return new AppRouter([gate](RouterState target) { return gate(std::move(target)); }, parent);
}

}  // namespace zarn

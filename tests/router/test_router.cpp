// The router without QML: route matching, the onboarding gate over an in-memory secret store,
// redirect limits, overlapping navigations, push, pop and named routes.
#include "core/router/app_router.h"
#include "core/qml/qml_type_files.h"
#include "core/services/secure_storage_service.h"
#include "await_task.h"
#include "fake_secret_store.h"
#include "log_capture.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QCoroTimer>

using namespace zarn;
using zarn::test::awaitTask;
using zarn::test::FakeSecretStore;
using zarn::test::LogCapture;

namespace {

// Drives an AppRouter through locations and compares the resulting pages, location and descriptors
// with what each route should give. This fixture joins the real gate and store to an in-memory
// secret store, while the other tests use a router with no gate or with a small coroutine as its
// redirect. Navigation is asynchronous, so a test waits for its task and checks the returned bool:
// true for a navigation that took effect, even on the error page, and false for one that was
// overtaken or lost its router. The last tests cover the step from route to QML file. The
// fixture's lambdas capture its address, so it must stay where it was built.
struct GateFixture {
    // Shared with the fake that the store owns, so a test can change keys, set a failure or read
    // the list of operations while the router is in use.
    std::shared_ptr<FakeSecretStore::Contents> contents = std::make_shared<FakeSecretStore::Contents>();
    SecureStorageService store;
    OnboardingGate gate{[this]() -> SecureStorageService& { return store; }};
    AppRouter router{[this](RouterState target) { return gate(std::move(target)); }};
    GateFixture() { store.init(std::make_unique<FakeSecretStore>(contents)); }
    // A failed QVERIFY here marks the test as failed but returns only from go(), so the calling
    // test carries on with its next line.
    void go(const QString& location) { QVERIFY(awaitTask(router.navigate(location))); }
};

// Lists the pages from bottom to top and marks those inside the shell: /projects/abc gives
// "ProjectsScreen@shell", "ProjectDetailScreen@shell". One comparison thus covers order, depth and
// shell membership.
QStringList pageTypes(const AppRouter& router)
{
    QStringList out;
    for (const RoutePage& page : router.pages())
        out << page.page + (page.inShell ? QStringLiteral("@shell") : QString());
    return out;
}

}  // namespace

class TestRouter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void matching_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QStringList>("pages");
        QTest::addColumn<QString>("id");
        // "/projects/create" also fits the pattern "/projects/:id", so the literal segment has to
        // win and the argument has to stay empty.
        QTest::newRow("wizard, not an id") << "/projects/create"
                                           << QStringList{"ProjectsScreen@shell", "CreateProjectWizardScreen@shell"} << "";
        QTest::newRow("project detail") << "/projects/abc" << QStringList{"ProjectsScreen@shell", "ProjectDetailScreen@shell"} << "abc";
        // Only the argument is decoded; location() must still return "/projects/a%20b" as it was
        // given.
        QTest::newRow("encoded id is decoded") << "/projects/a%20b" << QStringList{"ProjectsScreen@shell", "ProjectDetailScreen@shell"} << "a b";
        // Unlike a project's detail page, this one has no parent under it, although "/addons" is a
        // route as well.
        QTest::newRow("wazuh is its own shell page") << "/addons/wazuh" << QStringList{"WazuhMonitorScreen@shell"} << "";
        QTest::newRow("addons") << "/addons" << QStringList{"AddonsScreen@shell"} << "";
        QTest::newRow("mcp above settings, outside the shell") << "/settings/mcp"
                                                               << QStringList{"SettingsScreen", "EnhancedMultiMcpScreen"} << "";
        QTest::newRow("addon config") << "/settings/addons/config/wazuh-siem"
                                      << QStringList{"SettingsScreen", "AddonConfigurationScreen"} << "wazuh-siem";
        QTest::newRow("employee") << "/team/7" << QStringList{"EmployeesScreen@shell", "EmployeeDetailScreen@shell"} << "7";
        QTest::newRow("home") << "/" << QStringList{"HomeScreenView@shell"} << "";
        // The slash is ignored for matching but kept in location(), which matching() compares with
        // the text passed in.
        QTest::newRow("trailing slash") << "/files/" << QStringList{"FilesScreen@shell"} << "";
        QTest::newRow("query ignored") << "/chat?x=1#top" << QStringList{"ChatScreen@shell"} << "";
        // The fragment starts at the first "#", so here "?x=1" belongs to the fragment and is not
        // a query.
        QTest::newRow("fragment ignored") << "/chat#top?x=1" << QStringList{"ChatScreen@shell"} << "";
        QTest::newRow("tester") << "/mcp-tester" << QStringList{"McpTesterScreen"} << "";
        QTest::newRow("debug") << "/debug/backend" << QStringList{"BackendDiagnosticsScreen"} << "";
        // One segment more than "/projects/:id" allows; a matching prefix is not enough.
        QTest::newRow("too deep") << "/projects/abc/def" << QStringList{"ErrorScreen"} << "";
        QTest::newRow("unknown") << "/nowhere" << QStringList{"ErrorScreen"} << "";
        // A longer route such as "/debug/backend" does not make its first segment a page.
        QTest::newRow("debug alone") << "/debug" << QStringList{"ErrorScreen"} << "";
    }
    void matching()
    {
        QFETCH(QString, location);
        QFETCH(QStringList, pages);
        QFETCH(QString, id);
        AppRouter router;  // no gate
        QVERIFY(awaitTask(router.navigate(location)));
        QCOMPARE(pageTypes(router), pages);
        // The topmost page carries the path parameter; on routes without one, and on the error
        // page, it is empty.
        QCOMPARE(router.pages().constLast().argument, id);
        QCOMPARE(router.location(), location);
        // The same decoded id must also be available by name in the router's state, not only as
        // the page's argument.
        if (!id.isEmpty())
            QCOMPARE(router.currentState().pathParameters.value("id"), id);
    }

    void routeTableHas21NamedRoutesInOrder()
    {
        const auto named = RouteTable().namedPatterns();
        QCOMPARE(named.size(), 21);
        // The extra parentheses keep the commas of the braced pair from splitting the macro's
        // arguments. The positions matter: create-project at 4 stands before project-detail at 5,
        // whose ":id" would fit "create" too.
        QCOMPARE(named.at(4), (std::pair<QString, QString>{"create-project", "/projects/create"}));
        QCOMPARE(named.at(5), (std::pair<QString, QString>{"project-detail", "/projects/:id"}));
        QCOMPARE(named.at(12), (std::pair<QString, QString>{"addon-config", "/settings/addons/config/:id"}));
    }

    void gate_data()
    {
        QTest::addColumn<QVariantMap>("keys");
        QTest::addColumn<bool>("readFails");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("finalLocation");
        const QVariantMap both{{"gemini_api_key", "g-key"}, {"zarn_api_key", "z-key"}};
        QTest::newRow("no keys") << QVariantMap{} << false << "/" << "OnboardingWizardScreen" << "/onboarding";
        QTest::newRow("model key only") << QVariantMap{{"gemini_api_key", "g-key"}} << false << "/" << "OnboardingWizardScreen" << "/onboarding";
        QTest::newRow("backend key only") << QVariantMap{{"zarn_api_key", "z-key"}} << false << "/chat" << "OnboardingWizardScreen" << "/onboarding";
        // A key that is stored but empty counts as missing.
        QTest::newRow("empty backend key") << QVariantMap{{"gemini_api_key", "g-key"}, {"zarn_api_key", ""}} << false << "/"
                                           << "OnboardingWizardScreen" << "/onboarding";
        QTest::newRow("both keys") << both << false << "/" << "HomeScreenView" << "/";
        // The onboarding location itself passes the gate without a redirect, so its query
        // survives.
        QTest::newRow("onboarding with query, no keys") << QVariantMap{} << false << "/onboarding?x=1" << "OnboardingWizardScreen"
                                                        << "/onboarding?x=1";
        // Having both keys does not send the user away from onboarding; it can still be opened on
        // purpose.
        QTest::newRow("onboarding with both keys") << both << false << "/onboarding" << "OnboardingWizardScreen" << "/onboarding";
        QTest::newRow("unknown with keys") << both << false << "/nowhere?q=1" << "ErrorScreen" << "/nowhere?q=1";
        // The gate comes before the error page: without keys even an unknown location ends at
        // onboarding, while the row above, with keys, reaches the error page.
        QTest::newRow("unknown without keys") << QVariantMap{} << false << "/nowhere" << "OnboardingWizardScreen" << "/onboarding";
        // Both keys are present, yet a store that cannot be read is treated as if they were
        // missing.
        QTest::newRow("failed read") << both << true << "/" << "OnboardingWizardScreen" << "/onboarding";
    }
    void gate()
    {
        QFETCH(QVariantMap, keys);
        QFETCH(bool, readFails);
        QFETCH(QString, location);
        QFETCH(QString, page);
        QFETCH(QString, finalLocation);
        GateFixture f;
        for (auto it = keys.constBegin(); it != keys.constEnd(); ++it)
            f.contents->values.insert(it.key(), it.value().toString());
        if (readFails)
            f.contents->failure = SecretStoreError(SecretStoreError::Kind::Unavailable, "no bus");
        LogCapture log;
        f.go(location);
        // A redirect replaces the target, so there is no page under the wizard to go back to.
        QCOMPARE(f.router.pages().size(), 1);
        QCOMPARE(f.router.pages().constLast().page, page);
        QCOMPARE(f.router.location(), finalLocation);
        if (readFails)
            QVERIFY(log.contains("Could not read the API keys; showing onboarding"));
        // Both keys are read, in this order, even if the first is missing, as in the "no keys"
        // row. Only the first two operations are compared because a redirect may bring further
        // reads. Onboarding locations and failing reads are left out, since the gate need not make
        // both reads there.
        if (!location.startsWith("/onboarding") && !readFails)
            QCOMPARE(f.contents->operations.mid(0, 2), (QStringList{"read gemini_api_key", "read zarn_api_key"}));
    }

    // Nothing is cached: a key deleted while running counts from the next navigation on.
    void deletedKeyTakesEffectAtTheNextNavigation()
    {
        GateFixture f;
        f.contents->values = {{"gemini_api_key", "g-key"}, {"zarn_api_key", "z-key"}};
        f.go("/");
        QCOMPARE(f.router.pages().constLast().page, QString("HomeScreenView"));
        // Removed through the service, as the application would do it. The page on show must not
        // change by itself; the gate runs only when a navigation starts.
        awaitTask(f.store.remove("zarn_api_key"));
        QCOMPARE(f.router.pages().constLast().page, QString("HomeScreenView"));
        f.go("/chat");
        QCOMPARE(f.router.location(), QString("/onboarding"));
    }

    void redirectLimitAndLoops_data()
    {
        QTest::addColumn<QStringList>("chain");  // each location redirects to the next
        QTest::addColumn<QString>("page");
        // Six entries make five hops, /a1 to /a2 and so on up to /chat, which is the most that is
        // allowed. The next row has one hop more and must fail.
        QTest::newRow("five redirects") << QStringList{"/a1", "/a2", "/a3", "/a4", "/a5", "/chat"} << "ChatScreen";
        QTest::newRow("six redirects") << QStringList{"/a1", "/a2", "/a3", "/a4", "/a5", "/a6", "/chat"} << "ErrorScreen";
        // indexOf finds the first "/a1", so the redirects run /a1, /a2, /a1, /a2 and would never
        // end by themselves.
        QTest::newRow("loop") << QStringList{"/a1", "/a2", "/a1"} << "ErrorScreen";
    }
    void redirectLimitAndLoops()
    {
        QFETCH(QStringList, chain);
        QFETCH(QString, page);
        AppRouter router([chain](RouterState target) -> QCoro::Task<std::optional<QString>> {
            // A location that is last in the chain, or not in it, gets no redirect, and the
            // navigation settles there.
            const qsizetype at = chain.indexOf(target.matchedLocation);
            if (at >= 0 && at + 1 < chain.size())
                co_return chain.at(at + 1);
            co_return std::nullopt;
        });
        // Ending on the error page still counts as a completed navigation, so the result is true
        // in all three rows.
        QVERIFY(awaitTask(router.navigate(chain.constFirst())));
        QCOMPARE(router.pages().constLast().page, page);
    }

    // A failing redirect rejects the navigation: the error page, logged.
    void throwingRedirectShowsTheErrorPage()
    {
        AppRouter router([](RouterState) -> QCoro::Task<std::optional<QString>> {
            throw std::runtime_error("broken");
            // Never reached, but it makes the lambda a coroutine. Without it the exception would
            // leave the call itself instead of being carried by the task.
            co_return std::nullopt;
        });
        LogCapture log;
        QVERIFY(awaitTask(router.navigate("/chat")));
        QCOMPARE(router.pages().constLast().page, QString("ErrorScreen"));
        QVERIFY(log.contains("broken"));
    }

    // The newest of two overlapping navigations wins, even when the older one's gate answers last.
    void newestNavigationWins()
    {
        // Captured by reference, so it is declared before the router that holds the lambda.
        int calls = 0;
        AppRouter router([&calls](RouterState target) -> QCoro::Task<std::optional<QString>> {
            // The first navigation's gate is slow.
            const int delay = ++calls == 1 ? 200 : 10;
            // The timer lives in the coroutine's frame and so survives the suspension at co_await.
            QTimer timer;
            timer.start(delay);
            co_await timer;
            Q_UNUSED(target)
            co_return std::nullopt;
        });
        auto first = router.navigate("/chat");
        // Finishes after about 10 ms, while the gate for /chat is still waiting out its 200 ms.
        const bool second = awaitTask(router.navigate("/files"));
        QVERIFY(second);
        // The overtaken navigation has to run to its end and report false. Only after that do the
        // checks below show that its late answer neither moved the location nor left the router
        // marked as busy.
        QVERIFY(!awaitTask(std::move(first)));
        QCOMPARE(router.location(), QString("/files"));
        QVERIFY(!router.navigating());
    }

    // Closing the application while a gate is still reading ends that navigation quietly.
    void routerGoneWhileTheGateWaits()
    {
        // On the heap, so that it can be deleted in the middle of a navigation. The lambda
        // captures nothing and therefore needs nothing from the router when its timer fires.
        auto* router = new AppRouter([](RouterState) -> QCoro::Task<std::optional<QString>> {
            QTimer timer;
            timer.start(50);
            co_await timer;
            co_return std::nullopt;
        });
        auto navigation = router->navigate("/chat");
        // The gate is still in its 50 ms wait here; the task outlives the router and must then
        // finish with false without touching it.
        delete router;
        QVERIFY(!awaitTask(std::move(navigation)));
    }

    void pushPopAndNames()
    {
        AppRouter router;
        QVERIFY(awaitTask(router.navigate("/projects/abc")));
        QVERIFY(router.canPop());
        // Popping the detail page also shortens the location, from /projects/abc to /projects.
        QVERIFY(router.pop());
        QCOMPARE(router.location(), QString("/projects"));
        QCOMPARE(pageTypes(router), QStringList{"ProjectsScreen@shell"});
        // The last page cannot be popped, so the stack never becomes empty.
        QVERIFY(!router.pop());

        // The second argument pushes onto the present stack. Without it the tester would replace
        // the projects page, as its row in matching_data() shows.
        QVERIFY(awaitTask(router.navigate("/mcp-tester", true)));
        QCOMPARE(pageTypes(router), (QStringList{"ProjectsScreen@shell", "McpTesterScreen"}));
        // The shell counts as one root page whatever it holds, and the pushed tester lies beside
        // it on top.
        QCOMPARE(router.rootPages().size(), 2);
        QCOMPARE(router.rootPages().at(0).kind, PageKind::Shell);
        QVERIFY(router.pop());
        QCOMPARE(router.location(), QString("/projects"));

        // The slash inside the id is encoded, so the value stays a single segment; once navigated
        // to, it comes back decoded as "a/b".
        QCOMPARE(router.namedLocation("project-detail", {{"id", "a/b"}}), QString("/projects/a%2Fb"));
        QCOMPARE(router.namedLocation("create-project"), QString("/projects/create"));
        // A missing parameter gives an empty location, just like an unknown name, instead of a
        // path with ":id" left in it.
        QVERIFY(router.namedLocation("project-detail").isEmpty());
        QVERIFY(router.namedLocation("no-such-route").isEmpty());
        QVERIFY(awaitTask(router.goNamedAsync("project-detail", {{"id", "a/b"}})));
        QCOMPARE(router.pages().constLast().argument, QString("a/b"));
    }

    void rootPagesGroupTheShell()
    {
        AppRouter router;
        QVERIFY(awaitTask(router.navigate("/settings/mcp")));
        const QList<NavigatorPage> settings = router.rootPages();
        // Neither settings page belongs to the shell, so each is a root page of its own.
        QCOMPARE(settings.size(), 2);
        QCOMPARE(settings.at(1).page, QString("EnhancedMultiMcpScreen"));
        QCOMPARE(settings.at(1).kind, PageKind::Page);
        QVERIFY(awaitTask(router.navigate("/team/7")));
        const QList<NavigatorPage> team = router.rootPages();
        // Both team pages are in the shell and are folded into one root page, with the list at
        // index 0 and the detail at index 1.
        QCOMPARE(team.size(), 1);
        const NavigatorPage& shell = team.at(0);
        QCOMPARE(shell.kind, PageKind::Shell);
        QCOMPARE(shell.key, QString("shell"));
        QCOMPARE(shell.currentPath, QString("/team/7"));
        QCOMPARE(shell.pages.size(), 2);
        QCOMPARE(shell.pages.at(1).argument, QString("7"));
        // The state keeps the pattern that matched, "/team/:id", whereas currentPath above holds
        // the actual path.
        QCOMPARE(shell.pages.at(1).state.fullPath, QString("/team/:id"));
        QVERIFY(awaitTask(router.navigate("/no-such-page")));
        QCOMPARE(router.rootPages().at(0).kind, PageKind::Error);
    }

    // Pages are built from the files the descriptors name: every route, the shell and the error page
    // must point at a file the application carries.
    void everyPageNamesItsFile()
    {
        AppRouter router;
        QStringList locations{QStringLiteral("/no-such-page")};
        // Any value serves for ":id", since only the page's file is checked. The unknown location
        // already in the list covers the error page.
        for (const auto& [name, pattern] : RouteTable().namedPatterns())
            locations << QString(pattern).replace(QStringLiteral(":id"), QStringLiteral("7"));
        for (const QString& location : std::as_const(locations)) {
            QVERIFY(awaitTask(router.navigate(location)));
            QList<NavigatorPage> descriptors = router.rootPages();
            // Iterates over a fresh list, because the loop appends to descriptors and would
            // otherwise invalidate its own iteration.
            for (const NavigatorPage& root : router.rootPages())
                descriptors << root.pages;
            for (const NavigatorPage& descriptor : std::as_const(descriptors)) {
                const QUrl url = descriptor.url;
                // QFile wants ":/path" where a QUrl has "qrc:/path", hence the colon in front of
                // the URL's path.
                QVERIFY2(url.scheme() == "qrc" && QFile::exists(":" + url.path()),
                         qPrintable(location + " -> " + url.toString()));
            }
        }
        QVERIFY(QmlTypeFiles::url("NoSuchType").isEmpty());
    }

    void qmldirTypes_data()
    {
        QTest::addColumn<QString>("qmldir");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("url");
        QTest::newRow("prefer") << "module Zarn.Ui\nprefer :/Zarn/Ui/\nIcon 1.0 core/widgets/Icon.qml\n" << "Icon"
                                << "qrc:/Zarn/Ui/core/widgets/Icon.qml";
        // Without a prefer line the file is resolved against the folder given to parse(), here
        // ":/A/B/".
        QTest::newRow("no prefer: the qmldir's folder") << "Page 1.0 Page.qml" << "Page" << "qrc:/A/B/Page.qml";
        // The slash missing after "X" is supplied, and the carriage returns must not end up in the
        // folder or the file name.
        QTest::newRow("prefer without a slash") << "prefer :/Zarn/X\r\nT 1.0 sub/T.qml\r\n" << "T" << "qrc:/Zarn/X/sub/T.qml";
        QTest::newRow("singleton left out") << "singleton Theme 1.0 Theme.qml" << "Theme" << "";
        // These lines start with a word and a file or module name, much like a type entry, but
        // must not be taken for one.
        QTest::newRow("directives are no types") << "typeinfo zarn.qmltypes\nlinktarget zarn_plugin\nimport Zarn.Ui"
                                                  << "typeinfo" << "";
        QTest::newRow("not a QML file") << "Helper 1.0 helper.js" << "Helper" << "";
    }

    void qmldirTypes()
    {
        QFETCH(QString, qmldir);
        QFETCH(QString, type);
        QFETCH(QString, url);
        // A type that was left out yields a default value, whose URL is the empty string the last
        // rows expect.
        QCOMPARE(QmlTypeFiles::parse(qmldir, ":/A/B/").value(type).toString(), url);
    }
};

QTEST_MAIN(TestRouter)
#include "test_router.moc"
